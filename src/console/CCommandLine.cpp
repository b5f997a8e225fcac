/*
 * Turns argv into option settings and one ordered list of sources. Parse hands each option to
 * ParseLong or ParseShort, which look it up in tOption and pass it with its value to TakeValue,
 * where the setting is made. The first error goes through Fail, which stores the message and
 * returns false up to Parse's caller; settings made before it stay.
 */
#include "console/CCommandLine.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "report/CTableWriter.h"

namespace {

enum EOption {
  OptQuiet,
  OptEcho,
  OptBail,
  OptFormat,
  OptThreads,
  OptInteractive,
  OptHelp,
  OptVersion,
  OptExecute,
  OptPgn
};

struct SOptionName {
  char shortName;  // 0: long form only
  const char* longName;
  bool takesValue;
  EOption option;
};

// Both lookups search this table. A new option needs a row here and a case in TakeValue, whose
// switch has no default: without a case the option would be accepted and do nothing.
const SOptionName tOption[] = {
    {'q', "quiet", false, OptQuiet},
    {0, "echo", false, OptEcho},
    {0, "bail", false, OptBail},
    {0, "format", true, OptFormat},
    {0, "threads", true, OptThreads},
    {'i', "interactive", false, OptInteractive},
    {'h', "help", false, OptHelp},
    {0, "version", false, OptVersion},
    {'e', "execute", true, OptExecute},
    {'p', "pgn", true, OptPgn},
};

// Only the full name matches, case included: --quie is unknown.
const SOptionName* FindLong(const std::string& name) {
  for (const SOptionName& o : tOption)
    if (name == o.longName) return &o;
  return nullptr;
}

const SOptionName* FindShort(char c) {
  for (const SOptionName& o : tOption)
    if (o.shortName != 0 && o.shortName == c) return &o;
  return nullptr;
}

const char* const szHint = "; see 'elorate --help'\n";

}  // namespace

const char* CCommandLine::Usage() {
  return "Usage: elorate [OPTION]... [SCRIPT]...\n"
         "Rate players on the Elo scale from game results, driven by command\n"
         "lines. Without a SCRIPT, -e or -p, the command lines are read from\n"
         "standard input.\n"
         "\n"
         "Sources of command lines, run one after the other in their order:\n"
         "  SCRIPT                 a file of command lines ('-' is standard "
         "input)\n"
         "  -e, --execute LINE     the command line LINE\n"
         "  -p, --pgn FILE         read the PGN file FILE, its name taken as "
         "it "
         "is\n"
         "\n"
         "Options:\n"
         "  -q, --quiet            no banner, no prompts, no progress lines\n"
         "      --echo             write each command line after its prompt\n"
         "      --bail             stop at the first command that fails\n"
         "      --format FORMAT    table format: text (default), csv or json\n"
         "      --threads N        threads of the heavy commands (default 0: "
         "all cores)\n"
         "  -i, --interactive      read standard input after the last source\n"
         "  -h, --help             show this help and exit\n"
         "      --version          show the version and exit\n"
         "\n"
         "Exit status: 0 when every command succeeded, 1 when a command "
         "failed,\n"
         "2 for a usage error. Without any option or argument it is always 0.\n"
         "\n"
         "Example: elorate -q -p games.pgn -e elo -e \"mm 1 1\" -e ratings\n";
}

std::vector<std::string> CCommandLine::ScriptFiles() const {
  std::vector<std::string> vFile;
  for (const SSource& s : vSource)
    if (s.Kind == ScriptFile) vFile.push_back(s.text);
  return vFile;
}

bool CCommandLine::Fail(const std::string& message) {
  sError = "elorate: " + message + szHint;
  return false;
}

// Applies one option; value is its argument (empty for a flag).
bool CCommandLine::TakeValue(int option, const std::string& shownName,
                             const std::string& value) {
  switch (option) {
    case OptQuiet: fQuiet = true; break;
    case OptEcho: fEcho = true; break;
    case OptBail: fBail = true; break;
    case OptInteractive: fInteractive = true; break;
    case OptHelp: fHelp = true; break;
    case OptVersion: fVersion = true; break;
    // Lines, PGN files and scripts share one vector, so the order of -p a.pgn b.txt -e elo is
    // kept. A repeated --format or --threads replaces the earlier value instead.
    case OptExecute: vSource.push_back({CommandText, value}); break;
    case OptPgn: vSource.push_back({PgnFile, value}); break;
    case OptFormat: {
      ETableFormat format;
      if (!ParseTableFormat(value, format))
        return Fail("unknown format '" + value + "' for '" + shownName +
                    "' (text, csv or json)");
      sFormat = value;
      break;
    }
    case OptThreads: {
      char* end = nullptr;
      errno = 0;
      const unsigned long n = std::strtoul(value.c_str(), &end, 10);
      // strtoul skips leading blanks and accepts a sign, so the first character must be a digit:
      // -1 and +4 are refused. *end catches trailing text as in 4x, and errno a number too large
      // for unsigned long.
      if (value.empty() || !std::isdigit((unsigned char)value[0]) ||
          *end != 0 || errno != 0 || n > MaxThreadsOption)
        return Fail("invalid number of threads '" + value + "' for '" +
                    shownName + "' (0 to " + std::to_string(MaxThreadsOption) +
                    ")");
      Threads = unsigned(n);
      break;
    }
  }
  return true;
}

// --name, --name=value or --name value.
bool CCommandLine::ParseLong(const std::string& arg, int argc,
                             const char* const* argv, int& i) {
  // For --format=csv the '=' is at 8, so the name is the 6 characters from 2 and the value starts
  // at 9. Only the first '=' splits: --execute=a=b gives a=b.
  std::string::size_type equals = arg.find('=');
  std::string name =
      arg.substr(2,
                 equals == std::string::npos ? std::string::npos : equals - 2);
  const SOptionName* o = FindLong(name);
  std::string shown = "--" + name;
  if (o == nullptr) return Fail("unknown option '" + shown + "'");
  if (!o->takesValue) {
    if (equals != std::string::npos)
      return Fail("option '" + shown + "' takes no argument");
    return TakeValue(o->option, shown, "");
  }
  if (equals != std::string::npos)
    return TakeValue(o->option, shown, arg.substr(equals + 1));
  if (i + 1 >= argc) return Fail("option '" + shown + "' needs an argument");
  // Moving i, which is Parse's loop index, keeps the value from being read again as an argument.
  // The value is taken whatever it looks like, even with a leading '-'.
  return TakeValue(o->option, shown, argv[++i]);
}

// A cluster of short flags (-qi); an option with a value takes the rest of
// the cluster (-eLINE) or, when nothing is left, the next argument.
bool CCommandLine::ParseShort(const std::string& arg, int argc,
                              const char* const* argv, int& i) {
  // In -qeelo, q is applied as a flag, then e takes the rest, elo, as its value and ends the
  // cluster.
  for (std::string::size_type j = 1; j < arg.size(); j++) {
    const SOptionName* o = FindShort(arg[j]);
    std::string shown = std::string("-") + arg[j];
    if (o == nullptr) return Fail("unknown option '" + shown + "'");
    if (!o->takesValue) {
      if (!TakeValue(o->option, shown, "")) return false;
      continue;
    }
    if (j + 1 < arg.size())
      return TakeValue(o->option, shown, arg.substr(j + 1));
    if (i + 1 >= argc) return Fail("option '" + shown + "' needs an argument");
    return TakeValue(o->option, shown, argv[++i]);
  }
  return true;
}

// --echo only adds the command lines to what is written, so a run with it
// is the same run as without it: it does not count as an argument.
bool CCommandLine::Parse(int argc, const char* const* argv) {
  bool fOptionsEnded = false;
  // --help and --version end the parsing: what follows them is not looked at.
  for (int i = 1; i < argc && !fHelp && !fVersion; i++) {
    std::string arg = argv[i];
    // After "--" the word --echo is a script name, so there it does count.
    if (fOptionsEnded || arg != "--echo") fAnyArgument = true;
    bool ok = true;
    // Tested first, so "-" means standard input even after "--", and ParseShort is not given a
    // cluster without letters.
    if (arg == "-")
      vSource.push_back({StandardInput, ""});
    else if (fOptionsEnded || arg.empty() || arg[0] != '-')
      vSource.push_back({ScriptFile, arg});
    else if (arg == "--")
      fOptionsEnded = true;
    else if (arg.compare(0, 2, "--") == 0)
      ok = ParseLong(arg, argc, argv, i);
    else
      ok = ParseShort(arg, argc, argv, i);
    if (!ok) return false;
  }
  return true;
}
