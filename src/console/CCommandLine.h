// The program's command line: options and the sources of command lines
// (scripts, standard input, literal lines) in the order they were given.
#ifndef ELORATE_CCOMMANDLINE_H
#define ELORATE_CCOMMANDLINE_H

#include <string>
#include <vector>

class CCommandLine {
 public:
  enum ESourceKind {
    ScriptFile,     // text = the file name
    StandardInput,  // a SCRIPT given as "-"
    CommandText,    // text = one command line (from -e)
    PgnFile         // text = the name of a PGN file to read (from -p)
  };
  struct SSource {
    ESourceKind Kind;
    std::string text;
  };

  // Reads argv[1..argc-1]. Returns false on a usage error; Error() then
  // holds the one line to write on standard error (ending in "\n") and the
  // program should exit with status 2 without running anything.
  bool Parse(int argc, const char* const* argv);

  const std::string& Error() const { return sError; }

  // Set when any option or argument was given, --echo aside: the exit status
  // then tells whether every command succeeded (without any, it is always 0).
  bool AnyArgument() const { return fAnyArgument; }
  bool Help() const { return fHelp; }
  bool Version() const { return fVersion; }
  bool Quiet() const { return fQuiet; }
  bool Echo() const { return fEcho; }
  bool Bail() const { return fBail; }
  bool Interactive() const { return fInteractive; }
  // "text", "csv" or "json".
  const std::string& Format() const { return sFormat; }
  // --threads N; 0 (all cores) when not given.
  unsigned ThreadSetting() const { return Threads; }
  static constexpr unsigned MaxThreadsOption = 1024;
  // The sources in command-line order; empty when none was given.
  const std::vector<SSource>& Sources() const { return vSource; }
  // The file names of the ScriptFile sources, in order.
  std::vector<std::string> ScriptFiles() const;

  // The text written by --help.
  static const char* Usage();

 private:
  bool fAnyArgument = false;
  bool fHelp = false;
  bool fVersion = false;
  bool fQuiet = false;
  bool fEcho = false;
  bool fBail = false;
  bool fInteractive = false;
  std::string sFormat = "text";
  unsigned Threads = 0;
  std::vector<SSource> vSource;
  std::string sError;

  bool Fail(const std::string& message);
  bool TakeValue(int option, const std::string& shownName,
                 const std::string& value);
  bool ParseLong(const std::string& arg, int argc, const char* const* argv,
                 int& i);
  bool ParseShort(const std::string& arg, int argc, const char* const* argv,
                  int& i);
};

#endif
