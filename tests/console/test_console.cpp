/*
 * Checks the text console from single pieces up to nested interfaces. A minimal interface with a
 * fixed prompt text takes the place of real ones, so the expected output shows just what the base
 * class adds. Commands are fed from string streams and write to them, and the expected text is
 * compared whole, prompts and line ends included.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "console/CConsoleUI.h"
#include "console/CTime.h"

namespace {

// The smallest concrete interface: only the universal commands.
class CTestUI : public CConsoleUI {
 public:
  explicit CTestUI(CConsoleUI* parent = nullptr, int status = Modal)
      : CConsoleUI(parent, status) {}
  void PrintLocalPrompt(std::ostream& out) const override { out << "Test"; }
};

struct ParseCase {
  const char* line;
  const char* command;
  const char* parameters;
  const char* input;   // nullptr: no '<'
  const char* output;  // nullptr: no '>'
};

// A '<' after '>' belongs to the output name: "elo >out<in" has no input and the output "out<in".
// Likewise the second '>' of ">>" stays at the front of the name. Blanks before the command are
// skipped, tabs too, but a tab does not end the command word. Spaces at the end of parameters and
// file names are kept.
const ParseCase tParseCase[] = {
    {"", "", "", nullptr, nullptr},
    {"   \t ", "", "", nullptr, nullptr},
    {"results", "results", "", nullptr, nullptr},
    {"  \tresults  a b ", "results", "a b ", nullptr, nullptr},
    {"results;", "results;", "", nullptr, nullptr},
    {"results ;", "results", ";", nullptr, nullptr},
    {"results ;x", "results", "", nullptr, nullptr},
    {";only a comment", "", "", nullptr, nullptr},
    {"  ;", "", "", nullptr, nullptr},
    {"echo a;b", "echo", "a", nullptr, nullptr},
    {"echo hi >out.txt", "echo", "hi ", nullptr, "out.txt"},
    {"echo hi >>out.txt", "echo", "hi ", nullptr, ">out.txt"},
    {"echo hi > out.txt", "echo", "hi ", nullptr, " out.txt"},
    {"elo <script.txt", "elo", "", "script.txt", nullptr},
    {"elo <in.txt >out.txt ;c", "elo", "", "in.txt ", "out.txt "},
    {"elo >out<in", "elo", "", nullptr, "out<in"},
    {"elo <", "elo", "", "", nullptr},
    {"elo >", "elo", "", nullptr, ""},
    {"<in.txt", "", "", "in.txt", nullptr},
    {"word\tafter tab", "word\tafter", "tab", nullptr, nullptr},
};

TEST(ParseTest, SplitsLinesIntoTheirFourPieces) {
  CTestUI ui;
  for (const ParseCase& c : tParseCase) {
    SCOPED_TRACE(c.line);
    char line[CConsoleUI::BufferSize + 1];
    std::strcpy(line, c.line);
    const char *command, *parameters, *input, *output;
    const char* returned = ui.Parse(line, command, parameters, input, output);
    SCOPED_TRACE(c.line);
    EXPECT_STREQ(command, c.command);
    EXPECT_STREQ(parameters, c.parameters);
    // Compares addresses, not text: the return value must be the same pointer as parameters.
    EXPECT_EQ(returned, parameters);
    if (c.input == nullptr)
      EXPECT_EQ(input, nullptr);
    else
      EXPECT_STREQ(input, c.input);
    if (c.output == nullptr)
      EXPECT_EQ(output, nullptr);
    else
      EXPECT_STREQ(output, c.output);
  }
}

// A value is shown, and replaced only by a number read in full that lies in
// the range; a refusal shows its message alone, marks the command as failed
// and keeps the value.
TEST(GetSetTest, ShowsAndSetsCheckedValues) {
  // Both bounds are excluded. 95 is refused with the hint and -1 without it, so the hint depends
  // on the value refused.
  const CParameterRange positive = {"x", 0, false, 1, false, "a hint", 1, 100};
  struct Case {
    const char* parameters;
    const CParameterRange* range;
    const char* shown;
    double after;
    bool fFails;
  };
  const Case tCase[] = {
      {"", nullptr, "0.95\n", 0.95, false},
      {"0.5", nullptr, "0.5\n", 0.5, false},
      {"  12 extra", nullptr, "12\n", 12, false},
      {"abc", nullptr, "Error: \"abc\" is not a number (parameter x)\n", 0.95,
       true},
      {"0.5x", nullptr, "Error: \"0.5x\" is not a number (parameter x)\n", 0.95,
       true},
      {"0.25", &positive, "0.25\n", 0.25, false},
      {"95", &positive, "Error: x must be strictly between 0 and 1; a hint\n",
       0.95, true},
      {"-1", &positive, "Error: x must be strictly between 0 and 1\n", 0.95,
       true},
  };
  for (const Case& c : tCase) {
    CTestUI ui;
    double value = 0.95;
    std::ostringstream out;
    ui.ClearCommandFailed();
    // Only the first word counts, so "  12 extra" sets 12, but that word must be a number to its
    // end: "0.5x" is refused.
    ui.GetSetChecked(value, "x", c.parameters, out, c.range);
    EXPECT_EQ(out.str(), c.shown) << c.parameters;
    EXPECT_EQ(value, c.after) << c.parameters;
    EXPECT_EQ(ui.CommandFailed(), c.fFails) << c.parameters;
  }
  CTestUI ui;
  // For an int, a fraction and a number too large for the type are refused too. The three answers
  // gather in one stream, and the value stays 1001 throughout.
  int resolution = 1001;
  std::ostringstream out;
  ui.GetSetChecked(resolution, "n", "", out);
  ui.GetSetChecked(resolution, "n", "99999999999999", out);
  ui.GetSetChecked(resolution, "n", "2.5", out);
  EXPECT_EQ(out.str(),
            "1001\n"
            "Error: \"99999999999999\" is out of range (parameter n)\n"
            "Error: \"2.5\" is not an integer (parameter n)\n");
  EXPECT_EQ(resolution, 1001);
}

TEST(SetFlagTest, AcceptsExactlyOnAndOff) {
  int flag = 1;
  EXPECT_STREQ(CConsoleUI::SetFlag(flag, ""), "on\n");
  EXPECT_STREQ(CConsoleUI::SetFlag(flag, "On"), "on\n");
  EXPECT_EQ(flag, 1);
  EXPECT_STREQ(CConsoleUI::SetFlag(flag, "off"), "off\n");
  EXPECT_EQ(flag, 0);
  EXPECT_STREQ(CConsoleUI::SetFlag(flag, "off "), "off\n");
  // SetFlag answers with the state after the call. The flag is off here, so an accepted "on "
  // would have answered on.
  EXPECT_STREQ(CConsoleUI::SetFlag(flag, "on "), "off\n");
  EXPECT_STREQ(CConsoleUI::SetFlag(flag, "on"), "on\n");
  EXPECT_EQ(flag, 1);
}

TEST(ArrayLookupTest, FindsWholeWordsExactly) {
  const char* const table[] = {"?", "lower", "upper", nullptr};
  EXPECT_EQ(CConsoleUI::ArrayLookup("?", table), 0);
  EXPECT_EQ(CConsoleUI::ArrayLookup("upper", table), 2);
  EXPECT_EQ(CConsoleUI::ArrayLookup("Lower", table), -1);
  EXPECT_EQ(CConsoleUI::ArrayLookup("low", table), -1);
  EXPECT_EQ(CConsoleUI::ArrayLookup("", table), -1);
}

TEST(CTimeTest, WritesHoursMinutesSecondsAndHundredths) {
  struct Case {
    long hundredths;
    const char* text;
  };
  // 372500 hundredths are 3725 seconds: 1 hour, 2 minutes and 5 seconds. Hours are not cut to two
  // digits, as 100 of them show.
  const Case tCase[] = {
      {0, "00:00:00,00"},
      {372500, "01:02:05,00"},
      {100L * 360000, "100:00:00,00"},
      {5999, "00:00:59,99"},
  };
  for (const Case& c : tCase) {
    SCOPED_TRACE(c.hundredths);
    std::ostringstream out;
    out << CTime(c.hundredths);
    EXPECT_EQ(out.str(), c.text);
  }
  // The stream's width and fill are left as they were.
  std::ostringstream out;
  // CTime pads with zeros although the fill is '*'; the 7 then comes out as "***7", which shows
  // the fill is back.
  out.fill('*');
  out << CTime(1);
  out.width(4);
  out << 7;
  EXPECT_EQ(out.str(), "00:00:00,01***7");
}

TEST(ReadLineToStringTest, StopsAtNewlineAndDropsTheCrOfCrLf) {
  std::istringstream in("one\r\ntwo\rhalf\nlast");
  std::string s;
  ReadLineToString(s, in);
  EXPECT_EQ(s, "one");
  ReadLineToString(s, in);
  EXPECT_EQ(s, "two\rhalf");
  EXPECT_FALSE(in.fail());
  ReadLineToString(s, in);
  EXPECT_EQ(s, "last");
  // The last line ends with the input instead of a newline, so the stream fails although the text
  // was delivered.
  EXPECT_TRUE(in.fail());
}

TEST(PromptTest, ChainsParentsWithTheirSeparators) {
  CTestUI root;
  CTestUI modal(&root, CConsoleUI::Modal);
  CTestUI normal(&modal, CConsoleUI::Normal);
  CTestUI permanent(&normal, CConsoleUI::Permanent);
  std::ostringstream out;
  permanent.PrintPrompt(out);
  // Each separator comes from the status of the interface after it: '-' modal, '/' normal, '|'
  // permanent. The root has none before it.
  EXPECT_EQ(out.str(), "Test-Test/Test|Test");
}

TEST(UniversalCommandTest, StatusDecidesWhatXAndPDo) {
  std::istringstream in;
  struct Case {
    int status;
    const char* command;
    int code;
    const char* text;
  };
  // Code 1 closes the interface and 2 goes back to the parent; a refused command gives 0 and only
  // writes its error.
  const Case tCase[] = {
      {CConsoleUI::Modal, "x", 1, ""},
      {CConsoleUI::Modal, "p", 0,
       "Error: parent not accessible to modal interfaces\n"},
      {CConsoleUI::Normal, "x", 1, ""},
      {CConsoleUI::Normal, "p", 2, ""},
      {CConsoleUI::Permanent, "x", 0,
       "Error: impossible to close a permanent interface\n"},
      {CConsoleUI::Permanent, "p", 2, ""},
  };
  for (const Case& c : tCase) {
    SCOPED_TRACE(testing::Message() << c.command << ", status " << c.status);
    CTestUI ui(nullptr, c.status);
    std::ostringstream out;
    EXPECT_EQ(ui.ProcessCommand(c.command, "", in, out), c.code);
    EXPECT_EQ(out.str(), c.text);
  }
}

// The repetitions start without a prompt, rewind the input between runs,
// end a run at x, and leave the prompt as it was before them.
TEST(MyselfTest, RepeatsTheInputAndRestoresThePrompt) {
  CTestUI ui;
  std::istringstream none;
  std::ostringstream out;
  ui.ProcessCommand("prompt", "off", none, out);
  std::istringstream script("prompt on\necho in\nx\necho after x\n");
  out.str("");
  EXPECT_EQ(ui.ProcessCommand("myself", "2", script, out), 0);
  // The first run starts without a prompt, then "prompt on" makes it appear. It is still on when
  // the second run starts, hence "Test>Test>": one for the x that ended the first run, one for the
  // next "prompt on".
  EXPECT_EQ(out.str(), "on\nTest>in\nTest>Test>on\nTest>in\nTest>");
  EXPECT_EQ(ui.GetPrompt(), 0);
}

TEST(ChildTest, AddedChildRunsUntilClosedAndIsThenRemoved) {
  CTestUI root;
  root.AddChild(new CTestUI(&root, CConsoleUI::Normal), std::cin, std::cout);
  std::ostringstream out;
  std::istringstream noInput;
  root.ProcessCommand("children", "", noInput, out);
  EXPECT_EQ(out.str(), " 1: Test\n");

  // p leaves the child open, x closes and destroys it.
  std::istringstream script("p\nx\n");
  out.str("");
  root.ProcessCommand("child", "1", script, out);
  root.ProcessCommand("children", "", noInput, out);
  EXPECT_EQ(out.str(), "Test/Test> 1: Test\n");
  out.str("");
  EXPECT_EQ(root.OpenChild(1, script, out), 1);
  EXPECT_EQ(out.str(), "Test/Test>");
  out.str("");
  root.ProcessCommand("children", "", noInput, out);
  // Without children the list writes nothing, so out holds just the error.
  root.ProcessCommand("child", "1", noInput, out);
  EXPECT_EQ(out.str(), "Error: no child having number 1.\n");
}

}  // namespace
