/*
 * Checks that a CSourceStream presents scripts, literal lines, PGN file names and standard input
 * as one continuous input. Sources are added in order through Chain(); the tests then read the
 * stream as plain text or let a command loop run it. CPipeBuffer plays a standard input that
 * cannot seek, while files can be rewound. Holding and rewinding the current source are tested
 * directly first, and then through the myself command, which repeats the input it is read from.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console/CCommandLine.h"
#include "console/CConsoleUI.h"
#include "console/CSourceChain.h"

namespace {

// A scratch folder for the scripts of one test, removed afterwards.
class SourceChain : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    char name[] = "/tmp/elorate_chain_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    dir = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    // Binary mode keeps "\r\n" and a missing final newline exactly as given, and the file is
    // closed before its path is handed on.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Reads straight from the stream buffer, so it does not set the stream's eof flag itself; the peek
// in the first test does that.
std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Standard input that cannot seek, as a pipe or a terminal.
class CPipeBuffer : public std::stringbuf {
 public:
  explicit CPipeBuffer(const std::string& text) : std::stringbuf(text) {}

 protected:
  pos_type seekoff(off_type, std::ios_base::seekdir,
                   std::ios_base::openmode) override {
    // This value is how a stream buffer reports a failed seek. Both overrides are needed, since
    // seekg to a position uses seekpos and the relative form uses seekoff; the string buffer
    // beneath would otherwise rewind.
    return pos_type(off_type(-1));
  }
  pos_type seekpos(pos_type, std::ios_base::openmode) override {
    return pos_type(off_type(-1));
  }
};

class CTestUI : public CConsoleUI {
 public:
  void PrintLocalPrompt(std::ostream& out) const override { out << "Test"; }
};

// Returns only what was printed; the loop's own result is dropped.
std::string RunRoot(std::istream& in) {
  CTestUI cui;
  std::ostringstream out;
  cui.MainLoop(in, out);
  return out.str();
}

TEST_F(SourceChain, SourcesFollowEachOtherAndLastLinesEnd) {
  CPipeBuffer stdinText("echo from stdin");
  CSourceStream in(&stdinText);
  CSourceChain& chain = in.Chain();
  chain.AddScript(Write("a.txt", "echo a\necho b"));  // no final newline
  chain.AddLine("echo c");
  chain.AddScript(Write("crlf.txt", "echo d\r\n"));
  chain.AddScript(Write("empty.txt", ""));
  chain.AddStandardInput(true);
  chain.AddScript(Write("cr.txt", "echo e\r"));
  // Missing newlines are supplied at the end of a source: "echo e\r" gains just "\n", while the
  // empty script adds nothing at all.
  EXPECT_EQ("echo a\necho b\necho c\necho d\r\necho from stdin\necho e\r\n",
            ReadAll(in));
  EXPECT_EQ(EOF, in.peek());
  EXPECT_TRUE(in.eof());
  // Sources count from 0 in the order added, the empty one included, and the last of the six stays
  // current after the end.
  EXPECT_EQ(5u, chain.CurrentSource());
}

TEST_F(SourceChain, StandardInputLastLineStaysUnfinishedUnlessAsked) {
  CPipeBuffer stdinText("echo a\necho b");
  CSourceStream in(&stdinText);
  in.Chain().AddLine("echo first");
  // With false the text passes through as it is; with true, as in the test before, an unfinished
  // last line gets its newline.
  in.Chain().AddStandardInput(false);
  EXPECT_EQ("echo first\necho a\necho b", ReadAll(in));
}

TEST_F(SourceChain, ScriptIsOpenedOnlyWhenReached) {
  CPipeBuffer stdinText("");
  CSourceStream in(&stdinText);
  std::string later = (dir / "later.txt").string();
  in.Chain().AddLine("echo now");
  // Adding a path that does not exist yet is no error, as the file is looked for only when its
  // turn comes.
  in.Chain().AddScript(later);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("echo now", line);
  // The script is written only after the line before it was read, and
  // nothing beyond that line was read ahead.
  Write("later.txt", "echo later\n");
  EXPECT_EQ("echo later\n", ReadAll(in));
}

TEST_F(SourceChain, EngineRunsTheSourcesAsOneInput) {
  CPipeBuffer stdinText("");
  CSourceStream in(&stdinText);
  // The first prompt is printed before this line is read, so "Test>" appears once in the expected
  // output and not again.
  in.Chain().AddLine("prompt off");
  in.Chain().AddScript(Write("s.txt", "echo one\necho two"));
  in.Chain().AddLine("echo three");
  // A command line holds 1024 characters at most: the first 1024 of these 1030 are one command and
  // the remaining 6 the next, which gives two errors.
  in.Chain().AddScript(Write("t.txt", std::string(1030, 'x')));
  CTestUI cui;
  std::ostringstream out;
  EXPECT_EQ(1, cui.MainLoop(in, out));
  EXPECT_EQ(
      "Test>off\none\ntwo\nthree\n"
      "Unknown command: " +
          std::string(1024, 'x') +
          "\ntype '?' for help\n"
          "Unknown command: xxxxxx\ntype '?' for help\n",
      out.str());
}

// Records the names of the -p sources it is given.
class CPgnRecordingUI : public CTestUI {
 public:
  std::vector<std::string> vName;
  int ProcessPgnFile(const char* fileName, std::istream&,
                     std::ostream& out) override {
    vName.push_back(fileName);
    // One "read" for each call shows in the output that the names are handled in their place,
    // ahead of "echo after".
    out << "read\n";
    return 0;
  }
};

// The name of a -p source reaches the interface whole, with none of the
// line syntax applied, however long or odd it is; read as characters, the
// source is the line "readpgn NAME".
TEST_F(SourceChain, PgnFileNameIsTakenAsItIs) {
  // The names hold redirection and comment signs, outer blanks, a line break, nothing at all, and
  // more characters than one command line can take. Each must arrive unchanged.
  const std::vector<std::string> vName = {" a.pgn>keep.txt", "b.pgn <in ;note ",
                                          "two\nlines", "",
                                          std::string(3000, 'x')};
  CPipeBuffer stdinText("");
  CSourceStream in(&stdinText);
  in.Chain().AddLine("prompt off");
  for (const std::string& name : vName) in.Chain().AddPgnFile(name);
  in.Chain().AddLine("echo after");
  CPgnRecordingUI cui;
  std::ostringstream out;
  EXPECT_EQ(1, cui.MainLoop(in, out));
  EXPECT_EQ(vName, cui.vName);
  EXPECT_EQ("Test>off\nread\nread\nread\nread\nread\nafter\n", out.str());

  CPipeBuffer noInput("");
  CSourceStream asText(&noInput);
  asText.Chain().AddPgnFile("g.pgn;x");
  EXPECT_EQ("readpgn g.pgn;x\n", ReadAll(asText));

  // An interface that reads no PGN files answers as to that line.
  CSourceStream other(&noInput);
  other.Chain().AddLine("prompt off");
  other.Chain().AddPgnFile("g.pgn");
  EXPECT_EQ("Test>off\nUnknown command: readpgn\ntype '?' for help\n",
            RunRoot(other));
}

TEST_F(SourceChain, RewindRereadsOnlyAFileSource) {
  CPipeBuffer stdinText("echo pipe\n");
  CSourceStream in(&stdinText);
  CSourceChain& chain = in.Chain();
  chain.AddLine("echo line");
  chain.AddScript(Write("s.txt", "echo s"));
  chain.AddStandardInput(true);

  std::string line;
  std::getline(in, line);
  // The whole line has been consumed, yet the chain has not moved on: it turns to the next source
  // only when more is asked for.
  EXPECT_FALSE(chain.CurrentSourceIsRewindable()) << "a literal line";
  EXPECT_FALSE(chain.Rewind());
  std::getline(in, line);
  EXPECT_EQ("echo s", line);
  // The newline after "echo s" was supplied by the chain, and reading it does not leave the
  // script, so it can still be rewound.
  ASSERT_EQ(1u, chain.CurrentSource());
  EXPECT_TRUE(chain.CurrentSourceIsRewindable());
  // The istream's seekg(0) rewinds the current source as Rewind does.
  in.clear();
  in.seekg(0);
  EXPECT_TRUE(in.good());
  std::getline(in, line);
  EXPECT_EQ("echo s", line);
  EXPECT_EQ("echo pipe\n", ReadAll(in));
  EXPECT_FALSE(chain.CurrentSourceIsRewindable()) << "a pipe";
  // Cleared first so that the fail flag checked below can only come from the refused seek.
  in.clear();
  in.seekg(0);
  EXPECT_TRUE(in.fail());
}

TEST_F(SourceChain, StandardInputFromARegularFileRewinds) {
  std::filebuf file;
  ASSERT_TRUE(file.open(Write("stdin.txt", "echo in"), std::ios::in));
  CSourceStream in(&file);
  in.Chain().AddStandardInput(true);
  EXPECT_EQ("echo in\n", ReadAll(in));
  EXPECT_TRUE(in.Chain().CurrentSourceIsRewindable());
  // Once rewound, the source supplies its missing last newline again, so both readings are equal.
  ASSERT_TRUE(in.Chain().Rewind());
  in.clear();
  EXPECT_EQ("echo in\n", ReadAll(in));
}

TEST_F(SourceChain, HeldSourceEndsTheInputUntilReleased) {
  CPipeBuffer stdinText("");
  CSourceStream in(&stdinText);
  CSourceChain& chain = in.Chain();
  chain.AddScript(Write("a.txt", "echo a"));
  chain.AddScript(Write("b.txt", "echo b\n"));
  // While held, the end of a.txt is the end of the input. This lets a caller rewind and repeat one
  // source without running into the next.
  chain.HoldAtEndOfSource(true);
  EXPECT_EQ("echo a\n", ReadAll(in));
  in.clear();
  EXPECT_EQ("", ReadAll(in)) << "held: no newline supplied twice, no b";
  ASSERT_TRUE(chain.Rewind());
  in.clear();
  EXPECT_EQ("echo a\n", ReadAll(in));
  // Release alone lets the next read go on to b.txt; the finished source is not read again.
  chain.HoldAtEndOfSource(false);
  in.clear();
  EXPECT_EQ("echo b\n", ReadAll(in));
}

TEST_F(SourceChain, CommandLineSourcesAndStandardInput) {
  struct Case {
    std::vector<const char*> argv;
    const char* text;
  };
  std::string script = Write("s.txt", "echo s");
  // A "-" puts standard input among the sources and completes its last line, whereas "-i" adds it
  // after them with the line left unfinished.
  const Case tCase[] = {
      {{"elorate", "-q"}, "echo in"},  // no source: standard input as is
      {{"elorate", "-e", "elo", "-p", "g.pgn"}, "elo\nreadpgn g.pgn\n"},
      {{"elorate", script.c_str(), "-"}, "echo s\necho in\n"},
      {{"elorate", "-i", "-e", "x"}, "x\necho in"},
  };
  for (const Case& c : tCase) {
    CCommandLine cl;
    ASSERT_TRUE(cl.Parse(int(c.argv.size()), c.argv.data()));
    CPipeBuffer stdinText("echo in");
    CSourceStream in(&stdinText);
    AddCommandLineSources(in.Chain(), cl);
    EXPECT_EQ(c.text, ReadAll(in)) << c.argv[1];
  }
}

TEST_F(SourceChain, ScriptsAreCheckedBeforeAnythingRuns) {
  struct Case {
    const char* name;
    std::string text;
    bool fPgn;
  };
  // The verdict rests on the content and not the extension: a bracket counts after leading blanks
  // or a byte order mark, but not on a later line. Explicit lengths keep zero bytes that a plain
  // literal would cut off.
  const Case tCase[] = {
      {"tag.pgn", "[Event \"Round robin > finals\"]\n", true},
      {"blanks.pgn", " \r\n\t\n  [White \"A\"]", true},
      {"bom.pgn", "\xef\xbb\xbf[Event \"x\"]", true},
      {"g.gz", std::string("\x1f\x8b\x08\x00", 4), true},
      {"g.bz2", "BZh91AY&SY", true},
      {"g.xz",
       std::string("\xfd"
                   "7zXZ\0\0",
                   7),
       true},
      {"g.zst", "\x28\xb5\x2f\xfd\x00", true},
      {"script.txt", "echo [not a tag]\n[x\n", false},
      {"empty.txt", "", false},
      {"blank.txt", "\n\n  \n", false},
  };
  for (const Case& c : tCase) {
    std::string path = Write(c.name, c.text);
    std::string error = CSourceChain::CheckScripts({path});
    if (c.fPgn)
      EXPECT_EQ("elorate: " + path + " looks like a PGN file; use -p " + path +
                    " (or -e \"readpgn " + path + "\")\n",
                error);
    else
      EXPECT_EQ("", error) << c.name;
  }

  std::string good = Write("good.txt", "echo\n");
  std::string missing = (dir / "missing.txt").string();
  // Two of these three cannot be used, but only the first in order is reported.
  EXPECT_EQ("elorate: cannot open script " + missing +
                ": No such file or directory; see 'elorate --help'\n",
            CSourceChain::CheckScripts({good, missing, dir.string()}));
  EXPECT_EQ("elorate: cannot open script " + dir.string() +
                ": Is a directory; see 'elorate --help'\n",
            CSourceChain::CheckScripts({good, dir.string()}));
  // The same script may be named twice.
  EXPECT_EQ("", CSourceChain::CheckScripts({good, good}));
}

}  // namespace

namespace {

const char* const szRanOnce =
    "Error: this input cannot be read again; myself ran it once\n";

// A pipe cannot be read again: the rest of it runs once, however many runs
// were asked for, and the line fails.
TEST(MyselfTest, AnInputThatCannotBeRewoundRunsOnce) {
  // The count is the largest 32-bit int, so an attempt to honour it would show at once. The
  // remaining lines run before the error is printed, hence "once" comes first.
  CPipeBuffer pipe("prompt off\nmyself 2147483647\necho once\n");
  std::istream in(&pipe);
  EXPECT_EQ("Test>off\nonce\n" + std::string(szRanOnce), RunRoot(in));
}

// In a chain, myself repeats the source it was read from, then the chain
// goes on with the next source.
TEST_F(SourceChain, MyselfRepeatsOnlyTheSourceBeingRead) {
  CPipeBuffer stdinText("myself 3\necho pipe\n");
  CSourceStream in(&stdinText);
  in.Chain().AddLine("prompt off");
  in.Chain().AddScript(Write("s.txt", "myself 2\necho s"));
  in.Chain().AddLine("echo between");
  in.Chain().AddStandardInput(true);
  in.Chain().AddLine("echo after");
  // In s.txt the first run prints "s"; the second starts from the top, meets "myself 2" again,
  // reports that and prints "s" once more. "between" appears once, so the repetition stayed within
  // its source. The pipe cannot rewind, so "pipe" appears once despite the 3, and the chain still
  // goes on to "after".
  EXPECT_EQ(
      "Test>off\n"
      "s\nError: myself is already repeating this input\ns\n"
      "between\n"
      "pipe\n" +
          std::string(szRanOnce) + "after\n",
      RunRoot(in));
}

}  // namespace
