// The command tables, the run's context and the one error path.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/CConsoleUI.h"
#include "console/CLineEditor.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "support/CommandOutput.h"

namespace {

// An interface with only the universal commands.
class CPlainUI : public CConsoleUI {
 public:
  explicit CPlainUI(CConsoleUI* parent = nullptr, int status = Modal)
      : CConsoleUI(parent, status) {}
  void PrintLocalPrompt(std::ostream& out) const override { out << "Plain"; }
};

// An interface with a table of its own: its help order differs from the
// table order, one entry runs over three lines, one command has no help
// entry, and its "p" replaces the universal one.
class CTableUI : public CConsoleUI {
 public:
  explicit CTableUI(CConsoleUI* parent = nullptr) : CConsoleUI(parent) {}
  void PrintLocalPrompt(std::ostream& out) const override { out << "Table"; }
  int ProcessCommand(const char* command, const char* parameters,
                     std::istream& in, std::ostream& out) override;
  int Value = 0;

 private:
  struct Commands;
};

struct CTableUI::Commands {
  using UI = CTableUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?",
       [](UI& ui, const CCommandCall& c) { return ui.AnswerHelp<Commands>(c); },
       nullptr},
      {"set",
       [](UI& ui, const CCommandCall& c) {
         ui.GetSetChecked(ui.Value, "n", c.parameters, c.out);
         return 0;
       },
       "set [n] ......... get[set] the value"},
      {"p",
       [](UI&, const CCommandCall& c) {
         c.out << "own p\n";
         return 0;
       },
       "p ............... own p\nfirst continuation\nsecond"},
      {"hidden",
       [](UI&, const CCommandCall& c) {
         c.out << "hidden\n";
         return 0;
       },
       nullptr},
      {"open",
       [](UI& ui, const CCommandCall& c) {
         CTableUI child(&ui);
         child.MainLoop(c.in, c.out);
         return 0;
       },
       "open ............ open a child interface"},
      {"fail",
       [](UI& ui, const CCommandCall& c) {
         ui.ReportError(c.out) << "Error: failed\n";
         return 0;
       },
       "fail ............ fail"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "Table commands";
  static constexpr const char* tszHelpOrder[] = {"open", "",     "p",
                                                 "set",  "fail", ""};
  static_assert(IsWellFormed(tCommand, tszHelpOrder), "");
};

int CTableUI::ProcessCommand(const char* command, const char* parameters,
                             std::istream& in, std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

// Runs every line of the script at ui, without prompts, and returns what
// was written.
std::string RunLines(CConsoleUI& ui, const std::string& script) {
  Command(ui, "prompt", "off");
  std::istringstream in(script);
  std::ostringstream out;
  ui.MainLoop(in, out);
  return out.str();
}

TEST(CommandTableTest, DispatchesItsOwnWordsBeforeTheUniversalOnes) {
  CTableUI ui;
  EXPECT_EQ(Command(ui, "set", "7"), "7\n");
  EXPECT_EQ(ui.Value, 7);
  EXPECT_EQ(Command(ui, "p"), "own p\n");
  EXPECT_EQ(Command(ui, "hidden"), "hidden\n");
  EXPECT_EQ(Command(ui, "echo", "a b"), "a b\n");
  EXPECT_EQ(Command(ui, "Set"), "Unknown command: Set\ntype '?' for help\n");
}

TEST(CommandTableTest, HelpIsTheUniversalHelpThenTheSectionInItsOwnOrder) {
  CTableUI ui;
  CPlainUI plain;
  const std::string universal = Command(plain, "?");
  ASSERT_EQ(universal.rfind("\nSyntax for command lines\n", 0), 0u);
  EXPECT_EQ(Command(ui, "?"), universal +
                                  "Table commands\n"
                                  "~~~~~~~~~~~~~~\n"
                                  "open ............ open a child interface\n"
                                  "\n"
                                  "p ............... own p\n"
                                  "                   first continuation\n"
                                  "                   second\n"
                                  "set [n] ......... get[set] the value\n"
                                  "fail ............ fail\n"
                                  "\n");
}

int Nothing(CPlainUI&, const CCommandCall&) { return 0; }

// A table that breaks a rule does not compile where it is checked.
constexpr CCommand<CPlainUI> tGood[] = {{"?", Nothing, nullptr},
                                        {"a", Nothing, "a ... a"},
                                        {"b", Nothing, nullptr}};
constexpr const char* tszGoodOrder[] = {"a", ""};
static_assert(IsWellFormed(tGood, tszGoodOrder), "");

constexpr CCommand<CPlainUI> tHelpNotFirst[] = {{"a", Nothing, "a ... a"},
                                                {"?", Nothing, nullptr}};
static_assert(!IsWellFormed(tHelpNotFirst, tszGoodOrder), "");

constexpr CCommand<CPlainUI> tTwice[] = {{"?", Nothing, nullptr},
                                         {"a", Nothing, "a ... a"},
                                         {"a", Nothing, nullptr}};
static_assert(!IsWellFormed(tTwice, tszGoodOrder), "");

constexpr const char* tszMissing[] = {""};
static_assert(!IsWellFormed(tGood, tszMissing), "");

constexpr const char* tszShownTwice[] = {"a", "a"};
static_assert(!IsWellFormed(tGood, tszShownTwice), "");

constexpr const char* tszNoHelpEntry[] = {"a", "b"};
static_assert(!IsWellFormed(tGood, tszNoHelpEntry), "");

constexpr const char* tszUnknownWord[] = {"a", "c"};
static_assert(!IsWellFormed(tGood, tszUnknownWord), "");

// Each line names what it does wrong; every one of them is reported
// through the one error path, the good ones are not.
TEST(FailureTest, EveryUniversalErrorMarksItsLineAsFailed) {
  struct Case {
    int status;
    const char* line;
    bool failed;
    const char* text;
  };
  const Case tCase[] = {
      {CConsoleUI::Modal, "nosuch", true,
       "Unknown command: nosuch\ntype '?' for help\n"},
      {CConsoleUI::Modal, "p", true,
       "Error: parent not accessible to modal interfaces\n"},
      {CConsoleUI::Permanent, "x", true,
       "Error: impossible to close a permanent interface\n"},
      {CConsoleUI::Modal, "child 1", true,
       "Error: no child having number 1.\n"},
      {CConsoleUI::Modal, "! exit 3", true, "Exit status = 3\n"},
      {CConsoleUI::Modal, "echo a <no/such/file.txt", true,
       "Error: could not open input stream: no/such/file.txt\n"},
      {CConsoleUI::Modal, "echo a >no/such/dir/out.txt", true,
       "Error: could not open output stream: no/such/dir/out.txt\n"},
      {CConsoleUI::Modal, "format xml", true,
       "Error: unknown table format 'xml' (text, csv or json)\n"},
      {CConsoleUI::Modal, "echo fine", false, "fine\n"},
      {CConsoleUI::Modal, "format json", false, "json\n"},
      {CConsoleUI::Modal, "! exit 0", false, ""},
      {CConsoleUI::Modal, "x", false, ""},
      {CConsoleUI::Permanent, "p", false, ""},
      {CConsoleUI::Modal, "children", false, ""},
  };
  for (const Case& c : tCase) {
    SCOPED_TRACE(c.line);
    CPlainUI ui(nullptr, c.status);
    Command(ui, "prompt", "off");
    std::istringstream in(std::string(c.line) + "\n");
    std::ostringstream out;
    ui.EnterParseAndProcess(in, out, &out);
    EXPECT_EQ(out.str(), c.text);
    EXPECT_EQ(ui.CommandFailed(), c.failed);
    EXPECT_EQ(ui.GetRunContext().GetErrorCount(), c.failed ? 1 : 0);
  }
}

TEST(FailureTest, AGoodLineClearsTheFlagButNotTheCount) {
  CPlainUI ui;
  Command(ui, "prompt", "off");
  std::istringstream in("nosuch\n! false\necho fine\n");
  std::ostringstream out;
  ui.EnterParseAndProcess(in, out, &out);
  EXPECT_TRUE(ui.CommandFailed());
  ui.EnterParseAndProcess(in, out, &out);
  EXPECT_TRUE(ui.CommandFailed());
  ui.EnterParseAndProcess(in, out, &out);
  EXPECT_FALSE(ui.CommandFailed());
  EXPECT_EQ(ui.GetRunContext().GetErrorCount(), 2);
}

// myself on an input it is already repeating.
TEST(FailureTest, RepeatingAnInputFromWithinItselfFails) {
  CPlainUI ui;
  Command(ui, "prompt", "off");
  EXPECT_EQ(Command(ui, "myself", "1", "myself 1\n"),
            "Error: myself is already repeating this input\n");
  EXPECT_TRUE(ui.CommandFailed());
}

// Failures deep down a chain of real interfaces reach the root; the line
// that opened them fails with them, and the lines after it start clear.
TEST(FailureTest, FailuresInsideChildInterfacesReachTheRoot) {
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI root(rs, names);
  Command(root, "prompt", "off");
  std::istringstream in(
      "elo\nprediction\nresults\nremoveresult 0\necho inside\nx\n"
      "simulations 0\nx\nx\necho after\n");
  std::ostringstream out;
  root.EnterParseAndProcess(in, out, &out);
  EXPECT_EQ(out.str(),
            "error: bad result number\ninside\n"
            "Error: simulations must be at least 1\n");
  EXPECT_TRUE(root.CommandFailed());
  EXPECT_EQ(root.GetRunContext().GetErrorCount(), 2);
  root.EnterParseAndProcess(in, out, &out);
  EXPECT_FALSE(root.CommandFailed());
}

TEST(FailureTest, ResultSetErrorsAreReported) {
  struct Case {
    const char* command;
    const char* parameters;
    const char* text;
  };
  const Case tCase[] = {
      {"addresult", "0 5 1", "Error: no such player\n"},
      {"addresult", "0 1 3", "Error: no such result\n"},
      {"removeresult", "1", "error: bad result number\n"},
      {"readpgn", "no/such/file.pgn",
       "Error: could not open PGN file: "
       "no/such/file.pgn\n"},
  };
  for (const Case& c : tCase) {
    SCOPED_TRACE(c.command);
    CResultSet rs;
    std::vector<std::string> names = {"a", "b"};
    rs.Append(0, 1, 2);
    CResultSetCUI ui(rs, names);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Command(ui, c.command, c.parameters), c.text);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ui.CommandFailed());
  }
}

// With stop on failure, the first failure at any depth ends every loop.
TEST(StopTest, TheFirstFailureEndsTheRunAtEveryDepth) {
  const std::string script =
      "elo\nprediction\nresults\nremoveresult 0\necho same level\nx\n"
      "x\nx\necho root\n";
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    CResultSet rs;
    std::vector<std::string> names;
    CResultSetCUI root(rs, names);
    root.GetRunContext().SetStopOnFailure(stop);
    EXPECT_EQ(RunLines(root, script),
              stop ? "error: bad result number\n"
                   : "error: bad result number\nsame level\nroot\n");
  }
}

// The depth is counted per run: a run nested to the limit refuses further
// commands, while another root's run is not affected.
TEST(NestingTest, TheLimitBelongsToTheRun) {
  CPlainUI deep, other;
  Command(deep, "prompt", "off");
  Command(other, "prompt", "off");
  for (int i = 0; i < CRunContext::MaxNesting; i++)
    ASSERT_TRUE(deep.GetRunContext().EnterCommand());
  std::istringstream in("echo a\necho a\n");
  std::ostringstream out;
  deep.EnterParseAndProcess(in, out, &out);
  EXPECT_EQ(out.str(), "Error: commands nested too deeply\n");
  EXPECT_TRUE(deep.CommandFailed());
  out.str("");
  other.EnterParseAndProcess(in, out, &out);
  EXPECT_EQ(out.str(), "a\n");
  EXPECT_FALSE(other.CommandFailed());
}

// Child interfaces and myself each count one level.
TEST(NestingTest, ChildrenAndMyselfCountLevels) {
  CTableUI root;
  Command(root, "prompt", "off");
  std::istringstream in("open\nmyself\nopen\nx\n");
  std::ostringstream out;
  // open (1) -> myself (2) -> open (3) -> x (4) reach the limit exactly;
  // one level more refuses the last line.
  for (int i = 0; i < CRunContext::MaxNesting - 4; i++)
    root.GetRunContext().EnterCommand();
  root.MainLoop(in, out);
  EXPECT_EQ(out.str(), "");
  in.clear();
  in.str("open\nmyself\nopen\nx\n");
  root.GetRunContext().EnterCommand();
  root.MainLoop(in, out);
  EXPECT_EQ(out.str(), "Error: commands nested too deeply\n");
}

// --echo: every line read is written after its prompt, at every depth and
// with prompts off; a last line without its newline is neither run nor
// written, and a line that holds a zero byte is written whole.
TEST(EchoTest, EveryLineReadIsWrittenAfterItsPrompt) {
  CTableUI root;
  std::ostringstream out;
  root.GetRunContext().SetEcho(&out);
  const char script[] =
      "set 3 ;c\nopen\n\nset\nx\nprompt off\nmyself\necho a\0b\nunfinished";
  std::istringstream in(std::string(script, sizeof script - 1));
  root.MainLoop(in, out);
  EXPECT_EQ(out.str(),
            "Table>set 3 ;c\n3\n"
            "Table>open\n"
            "Table-Table>\n"
            "Table-Table>set\n0\n"
            "Table-Table>x\n"
            "Table>prompt off\noff\n"
            "myself\n"
            "echo a" +
                std::string(1, '\0') + "b\na\n");
}

// Lines typed in the line editor are on the screen already.
TEST(EchoTest, LinesOfTheLineEditorAreNotWritten) {
  CPlainUI root;
  CLineEditor editor("");
  std::istringstream typed("echo a\n");
  std::ostringstream out;
  root.GetRunContext().SetEcho(&out);
  root.GetRunContext().SetLineEditor(&typed, &editor);
  root.MainLoop(typed, out);
  EXPECT_EQ(out.str(), "a\n");
}

}  // namespace
