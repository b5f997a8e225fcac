// The distribution interface's commands on a small distribution whose
// bounds are worked out by hand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "distribution/CCDistribution.h"
#include "distribution/CCDistributionCUI.h"
#include "support/CommandOutput.h"

namespace {

// Probabilities 0.25, 0.5, 0.25 at 0.5, 1.5 and 2.5 (cells of width 1 over
// [0, 3]). The cumulative, each point's mass split in halves around it,
// rises linearly from 0 at -0.5 to 0.125 at 0.5, 0.5 at 1.5, 0.875 at 2.5.
struct CSmall {
  CCDistribution d{3, 0, 3};
  CSmall() { d.vProbability = {0.25, 0.5, 0.25}; }
};

TEST(DistributionCUI, Commands) {
  CSmall small;
  CCDistributionCUI cui(small.d);
  struct {
    const char* command;
    const char* parameters;
    const char* output;
  } cases[] = {
      // The tail of 2.5% is reached a fifth of the way from -0.5 to 0.5.
      {"lower", "", "-0.3\n"},
      {"lower", "0.95", "-0.3\n"},
      {"upper", "", "3.3\n"},
      {"lower", "0", "1.5\n"},  // the median
      {"upper", "0", "1.5\n"},
      {"lower", "abc", "Error: \"abc\" is not a number (parameter c)\n"},
      {"upper", "0.9x", "Error: \"0.9x\" is not a number (parameter c)\n"},
      {"lower", "95",
       "Error: confidence must be between 0 and 1; a fraction is expected, "
       "e.g. 0.95\n"},
      {"upper", "-0.5", "Error: confidence must be between 0 and 1\n"},
      {"upper", "1", "3.5\n"},  // half a cell beyond the last point
      {"lower", "1", "-0.5\n"},
      {"lower", "0.5", "0.833333\n"},  // 0.25: a third of the way to 1.5
      {"mostlikely", "", "1.5\n"},
      {"write", "", "0.5 0.25\n1.5 0.5\n2.5 0.25\n"},
      {"Lower", "", "Unknown command: Lower\ntype '?' for help\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.output, Command(cui, c.command, c.parameters))
        << c.command << " " << c.parameters;
  EXPECT_EQ("", Command(cui, "x", "", "", 1));
}

TEST(DistributionCUI, HelpFollowsTheUniversalCommands) {
  CSmall small;
  CCDistributionCUI cui(small.d);
  const std::string help = Command(cui, "?", "");
  const std::string own =
      "Distribution commands\n"
      "~~~~~~~~~~~~~~~~~~~~~\n"
      "lower [c] ....... lower bound (c=confidence, default=0.95)\n"
      "upper [c] ....... upper bound\n"
      "mostlikely ...... most likely value\n"
      "write ........... write complete distribution\n";
  ASSERT_GT(help.size(), own.size());
  EXPECT_EQ(own, help.substr(help.size() - own.size()));
  EXPECT_EQ(0u, help.find("\nSyntax for command lines\n"));
}

TEST(DistributionCUI, PromptShowsItsParent) {
  CSmall small;
  CCDistributionCUI parent(small.d);
  CCDistributionCUI child(small.d, &parent, CConsoleUI::Modal);
  std::ostringstream out;
  child.PrintPrompt(out);
  EXPECT_EQ("Distribution-Distribution", out.str());
}

// The numbers follow the stream's own format.
TEST(DistributionCUI, WriteUsesTheStreamFormat) {
  CCDistribution d(2, 0, 1);
  d.vProbability = {1.0 / 3, 2.0 / 3};
  CCDistributionCUI cui(d);
  std::istringstream in;
  std::ostringstream out;
  out.precision(3);
  cui.ProcessCommand("write", "", in, out);
  EXPECT_EQ("0.25 0.333\n0.75 0.667\n", out.str());
}

}  // namespace
