/*
 * Checks how an argument list becomes flags, an output format and an ordered list of sources. Each
 * case parses into a new CL, so nothing carries over from one to the next. The sources are then
 * written as one text, which lets a single comparison cover their kind, order and content. Refused
 * lists are checked by the exact message they leave.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/CCommandLine.h"

namespace {

typedef CCommandLine CL;

// Puts a program name first, in the place of argv[0]. The pointers are taken only once vArg has
// its final size, as an insertion could move the strings, and they last until the return. The
// array has no null pointer at its end, so the count alone bounds it.
bool ParseArgs(CL& cl, std::vector<std::string> vArg) {
  vArg.insert(vArg.begin(), "elorate");
  std::vector<const char*> argv;
  for (const std::string& a : vArg) argv.push_back(a.c_str());
  return cl.Parse(int(argv.size()), argv.data());
}

// The sources written as one text: S:file, I (standard input), L:line,
// P:PGN file.
std::string Sources(const CL& cl) {
  std::string s;
  for (const CL::SSource& source : cl.Sources()) {
    // An empty script name still writes "S:", so the separator follows it as well: the arguments
    // "" and "x.txt" give "S: | S:x.txt".
    if (!s.empty()) s += " | ";
    switch (source.Kind) {
      case CL::ScriptFile: s += "S:" + source.text; break;
      case CL::StandardInput: s += "I"; break;
      case CL::CommandText: s += "L:" + source.text; break;
      case CL::PgnFile: s += "P:" + source.text; break;
    }
  }
  return s;
}

// vArg must not be empty, because the failure message shows its first element.
struct SourceCase {
  std::vector<std::string> vArg;
  const char* sources;
};

TEST(CommandLine, SourcesKeepTheirOrderAndForms) {
  const SourceCase tCase[] = {
      {{"-q", "-p", "games.pgn", "-e", "elo", "-e", "mm 1 1", "-e", "ratings"},
       "P:games.pgn | L:elo | L:mm 1 1 | L:ratings"},
      {{"a.txt", "-", "--pgn=x y.pgn", "b.txt"},
       "S:a.txt | I | P:x y.pgn | S:b.txt"},
      // Only the first '=' separates the value.
      {{"--execute=echo a=b", "--execute", "echo c"}, "L:echo a=b | L:echo c"},
      // A value glued to its short option, and a value that looks like one.
      {{"-eecho glued", "-e", "-q", "-pgames.pgn"},
       "L:echo glued | L:-q | P:games.pgn"},
      // After "--" everything is a script, "-" still standard input.
      {{"--", "-q", "--help", "-"}, "S:-q | S:--help | I"},
      {{"", "x.txt"}, "S: | S:x.txt"},
  };
  for (const SourceCase& c : tCase) {
    CL cl;
    ASSERT_TRUE(ParseArgs(cl, c.vArg)) << cl.Error();
    EXPECT_EQ(c.sources, Sources(cl)) << c.vArg[0];
  }
}

TEST(CommandLine, FlagsClustersAndFormat) {
  CL none;
  ASSERT_TRUE(ParseArgs(none, {}));
  EXPECT_FALSE(none.AnyArgument());
  EXPECT_FALSE(none.Quiet() || none.Bail() || none.Interactive());
  EXPECT_EQ("text", none.Format());
  EXPECT_TRUE(none.Sources().empty());

  CL cl;
  // The cluster -qi sets two flags, and csv is taken as the value of --format, so it must not turn
  // up as a script.
  ASSERT_TRUE(ParseArgs(cl, {"-qi", "--bail", "--format", "csv"}));
  EXPECT_TRUE(cl.AnyArgument());
  EXPECT_TRUE(cl.Quiet() && cl.Interactive() && cl.Bail());
  EXPECT_FALSE(cl.Help() || cl.Version());
  EXPECT_EQ("csv", cl.Format());
  EXPECT_TRUE(cl.Sources().empty());

  CL json;
  // The last of several formats counts.
  ASSERT_TRUE(ParseArgs(json, {"--format=csv", "--format=json", "--quiet"}));
  EXPECT_EQ("json", json.Format());
  EXPECT_TRUE(json.Quiet());

  // -ie: the value of -e is the next argument.
  CL glued;
  ASSERT_TRUE(ParseArgs(glued, {"-ie", "elo", "s.txt"}));
  EXPECT_TRUE(glued.Interactive());
  EXPECT_EQ("L:elo | S:s.txt", Sources(glued));
  // The -e line is a source but no script file.
  EXPECT_EQ(std::vector<std::string>{"s.txt"}, glued.ScriptFiles());
}

// --echo changes only what is written: alone, it leaves the run the one
// without any argument.
TEST(CommandLine, EchoIsNoArgument) {
  CL echo;
  ASSERT_TRUE(ParseArgs(echo, {"--echo"}));
  EXPECT_TRUE(echo.Echo());
  EXPECT_FALSE(echo.AnyArgument());
  EXPECT_TRUE(echo.Sources().empty());

  CL quiet;
  ASSERT_TRUE(ParseArgs(quiet, {"--echo", "-q"}));
  EXPECT_TRUE(quiet.Echo() && quiet.Quiet());
  EXPECT_TRUE(quiet.AnyArgument());

  // After "--" it is a script's name.
  CL script;
  ASSERT_TRUE(ParseArgs(script, {"--", "--echo"}));
  EXPECT_FALSE(script.Echo());
  EXPECT_TRUE(script.AnyArgument());
  EXPECT_EQ("S:--echo", Sources(script));

  CL none;
  ASSERT_TRUE(ParseArgs(none, {}));
  EXPECT_FALSE(none.Echo());
}

TEST(CommandLine, HelpAndVersionStopAtOnce) {
  CL help;
  // The unknown option and the final -e without its value would each be an error if parsing went
  // on after -h.
  ASSERT_TRUE(ParseArgs(help, {"-e", "echo", "-h", "--nonsense", "-e"}));
  EXPECT_TRUE(help.Help());
  EXPECT_FALSE(help.Version());

  CL version;
  // Whichever comes first wins, so --help is not even recorded.
  ASSERT_TRUE(ParseArgs(version, {"--version", "--help"}));
  EXPECT_TRUE(version.Version());
  EXPECT_FALSE(version.Help());

  // An error before --help is still an error.
  CL error;
  EXPECT_FALSE(ParseArgs(error, {"--nonsense", "--help"}));
}

struct ErrorCase {
  std::vector<std::string> vArg;
  const char* error;
};

TEST(CommandLine, UsageErrorsNameTheOptionAndPointToHelp) {
  // An unknown option is named without its value (--nonsense=1), and a bad letter without its
  // cluster (-qz gives -z).
  const ErrorCase tCase[] = {
      {{"--nonsense"},
       "elorate: unknown option '--nonsense'; see 'elorate --help'\n"},
      {{"--nonsense=1"},
       "elorate: unknown option '--nonsense'; see 'elorate --help'\n"},
      {{"-qz"}, "elorate: unknown option '-z'; see 'elorate --help'\n"},
      {{"-e"},
       "elorate: option '-e' needs an argument; see 'elorate --help'\n"},
      {{"a.txt", "--pgn"},
       "elorate: option '--pgn' needs an argument; see 'elorate --help'\n"},
      {{"--format"},
       "elorate: option '--format' needs an argument; see 'elorate --help'\n"},
      {{"--quiet=yes"},
       "elorate: option '--quiet' takes no argument; see 'elorate --help'\n"},
      {{"--echo=on"},
       "elorate: option '--echo' takes no argument; see 'elorate --help'\n"},
      {{"--format", "xml"},
       "elorate: unknown format 'xml' for '--format' (text, csv or json); "
       "see 'elorate --help'\n"},
      {{"--format=CSV"},
       "elorate: unknown format 'CSV' for '--format' (text, csv or json); "
       "see 'elorate --help'\n"},
      // Long options are not abbreviated.
      {{"--ver"}, "elorate: unknown option '--ver'; see 'elorate --help'\n"},
  };
  for (const ErrorCase& c : tCase) {
    CL cl;
    EXPECT_FALSE(ParseArgs(cl, c.vArg)) << c.vArg[0];
    EXPECT_EQ(c.error, cl.Error());
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  std::string usage = CL::Usage();
  for (const char* option :
       {"-q, --quiet", "--echo", "--bail", "--format", "-i, --interactive",
        "-h, --help", "--version", "-e, --execute", "-p, --pgn", "SCRIPT"})
    EXPECT_NE(std::string::npos, usage.find(option)) << option;
  // Every line fits an 80-column terminal.
  std::string::size_type start = 0, end;
  // end - start leaves out the newline. The limit is 79, so that a full line does not touch the
  // last column, where some terminals wrap.
  while ((end = usage.find('\n', start)) != std::string::npos) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    start = end + 1;
  }
  // start stands just after the last newline, so text left without one would make it smaller than
  // the size: "a\nb" gives 2 against 3.
  EXPECT_EQ(usage.size(), start) << "the usage ends with a newline";
}

}  // namespace
