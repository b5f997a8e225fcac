/*
 * Drives the prediction commands as a user would, as text in and text out, and compares the
 * replies literally. Each test builds a rating interface from the fixture's games and names, then
 * a prediction interface on top of it. Players enter through "results", which also fetches their
 * ratings and deviations from the rating side by name, so tests that need ratings from there set
 * them first. Settings and hand-set values stay in the prediction object between commands, which
 * makes the order of calls within a test matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "prediction/CPredictionCUI.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

// A rating list in which "Ann" occurs twice, "Dee" has no games and "Extra"
// has a name but is beyond the model's players.
class PredictionTest : public ::testing::Test {
 protected:
  // The highest index used is 4, so the model has five players although index 3 never plays; the
  // sixth name, at index 5, therefore has no rating behind it.
  PredictionTest() {
    rs.Append(0, 1, 2);
    rs.Append(1, 2, 1);
    rs.Append(2, 0, 0);
    rs.Append(4, 1, 2);
  }
  CResultSet rs;
  std::vector<std::string> names = {"Ann", "Bob", "Ann", "Dee", "Eve", "Extra"};
};

TEST_F(PredictionTest, TakesRatingsOverByName) {
  CEloRatingCUI rating(rs, names);
  Command(rating, "elo", "0 120");
  Command(rating, "elo", "1 33.5");
  Command(rating, "elo", "2 -40");
  // The variance depends on the current ratings, so it is read only after the three "elo"
  // commands. The buffer needs one slot per model player.
  std::vector<double> variance(rating.GetModel().GetPlayers());
  rating.GetModel().GetVariance(variance.data());

  CPredictionCUI prediction(rating);
  EXPECT_EQ("Num                 Name      Elo Std.Dev.\n(0 players)\n",
            Command(prediction, "players"));
  // Without a number the command means player 0, who does not exist before anybody is added.
  EXPECT_EQ("Error: no such player\n", Command(prediction, "elo"));
  // "Ann " with a trailing space is a different name from "Ann": it finds no rating and gets the
  // defaults 0 and 1000, as the unknown "Zed" does.
  Command(prediction, "results", "",
          "addplayer Ann\naddplayer Dee\naddplayer Extra\naddplayer Zed\n"
          "addplayer Bob\naddplayer Ann \nx\n");

  std::ostringstream expected;
  // Ann shows 120 and not -40, so the first of two equal names counts. The width set by setw holds
  // for one output only and is repeated for each deviation.
  expected << "Num                 Name      Elo Std.Dev.\n"
           << "  0                  Ann      120 " << std::setw(8)
           << std::sqrt(variance[0]) << "\n"
           << "  1                  Dee        0     1000\n"
           << "  2                Extra        0     1000\n"
           << "  3                  Zed        0     1000\n"
           << "  4                  Bob     33.5 " << std::setw(8)
           << std::sqrt(variance[1]) << "\n"
           << "  5                 Ann         0     1000\n"
           << "(6 players)\n";
  EXPECT_EQ(expected.str(), Command(prediction, "players"));

  // Hand-set values last until the next "results".
  EXPECT_EQ("1500\n", Command(prediction, "elo", "3 1500"));
  EXPECT_EQ("1500\n", Command(prediction, "elo", "3"));
  // Leaving "results" at once adds nobody, yet the ratings are fetched again: Zed falls from 1500
  // to 0 and Ann keeps her 120.
  Command(prediction, "results", "", "x\n");
  EXPECT_EQ("0\n", Command(prediction, "elo", "3"));
  EXPECT_EQ("120\n", Command(prediction, "elo"));
}

TEST_F(PredictionTest, GetsAndSetsEntries) {
  CEloRatingCUI rating(rs, names);
  CPredictionCUI prediction(rating);
  Command(prediction, "results", "",
          "addplayer A\naddplayer B\naddplayer C\nx\n");
  // The rows run in order on one object, so a row may rely on earlier ones. Reading player 1 after
  // "1 abc" still gives 1500, which shows that a refused value changes nothing; in "2  -7.25 9"
  // the surplus 9 is ignored.
  struct Case {
    const char* command;
    const char* parameters;
    const char* output;
  } cases[] = {
      {"elo", "1 1500", "1500\n"},
      {"elo", "1", "1500\n"},
      {"elo", "", "0\n"},
      {"elo", "abc", "Error: \"abc\" is not an integer (parameter n)\n"},
      {"elo", "1 abc", "Error: \"abc\" is not a number (parameter x)\n"},
      {"elo", "1", "1500\n"},
      {"elo", "3 1500", "Error: no such player\n"},
      {"elo", "-1 5", "Error: no such player\n"},
      {"elo", "99999999999 5",
       "Error: \"99999999999\" is out of range (parameter n)\n"},
      {"elo", "2  -7.25 9", "-7.25\n"},
      {"stddev", "", "1000\n"},
      {"stddev", "2 50", "50\n"},
      {"stddev", "2", "50\n"},
      {"stddev", "3", "Error: no such player\n"},
      {"elo", "2", "-7.25\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.output, Command(prediction, c.command, c.parameters))
        << c.command << " " << c.parameters;
}

TEST_F(PredictionTest, Settings) {
  CEloRatingCUI rating(rs, names);
  CPredictionCUI prediction(rating);
  // The first seven rows must stay first, since they read the defaults before any row changes
  // them. Later reads check that a refused value leaves the old one in place.
  struct Case {
    const char* command;
    const char* parameters;
    const char* output;
  } cases[] = {
      {"simulations", "", "100000\n"},
      {"rounds", "", "1\n"},
      {"lossscore", "", "0\n"},
      {"drawscore", "", "1\n"},
      {"winscore", "", "2\n"},
      {"multiplier", "", "0.5\n"},
      {"simulations", "abc",
       "Error: \"abc\" is not an integer (parameter simulations)\n"},
      {"simulations", "0", "Error: simulations must be at least 1\n"},
      {"simulations", "-5", "Error: simulations must be at least 1\n"},
      {"simulations", "2.5",
       "Error: \"2.5\" is not an integer (parameter simulations)\n"},
      {"simulations", "", "100000\n"},
      {"simulations", "1", "1\n"},
      {"rounds", "-4", "Error: rounds must be at least 0\n"},
      {"rounds", "", "1\n"},
      {"rounds", "0", "0\n"},
      {"winscore", "3", "3\n"},
      {"lossscore", "-1", "-1\n"},
      {"drawscore", "1.5",
       "Error: \"1.5\" is not an integer (parameter drawscore)\n"},
      {"multiplier", "1e300", "1e+300\n"},
      {"multiplier", "x",
       "Error: \"x\" is not a number (parameter multiplier)\n"},
      {"multiplier", "", "1e+300\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.output, Command(prediction, c.command, c.parameters))
        << c.command << " " << c.parameters;
}

// A count below 1 is refused when it is set, so a run always has one.
TEST_F(PredictionTest, NoSimulationsNoTable) {
  CEloRatingCUI rating(rs, names);
  CPredictionCUI prediction(rating);
  // 7 differs from the default 100000, so the check below tells a kept value from a reset one.
  Command(prediction, "simulations", "7");
  for (const char* count : {"0", "-5"}) {
    EXPECT_EQ("Error: simulations must be at least 1\n",
              Command(prediction, "simulations", count));
    EXPECT_EQ("7\n", Command(prediction, "simulations"));
  }
}

// Ratings far apart make every game certain, so the table is known.
TEST_F(PredictionTest, TableOfCertainResults) {
  CEloRatingCUI rating(rs, names);
  CPredictionCUI prediction(rating);
  // Results use the numbers given by the order of "addplayer" here: Ann 0, Bob 1. One round is a
  // game for each ordered pair, six in total. Two are entered, so four are simulated, and the
  // expected points 3.5 + 2.5 + 0 add up to 6.
  Command(prediction, "results", "",
          "addplayer Ann\naddplayer Bob\naddplayer A rather long name\n"
          "addresult 1 0 1\naddresult 0 2 2\nx\n");
  // The deviation of 0 set along with each rating matters as much as the gap: with the default of
  // 1000 the strengths would be uncertain and the table no longer fixed.
  const char* settings[][2] = {{"0", "0"}, {"1", "10000"}, {"2", "-10000"}};
  for (auto& s : settings) {
    Command(prediction, "elo", (std::string(s[0]) + " " + s[1]).c_str());
    Command(prediction, "stddev", (std::string(s[0]) + " 0").c_str());
  }
  Command(prediction, "simulations", "1000");
  // Bob: a draw played, then three wins; Ann: a draw and a win played,
  // then a loss and a win; the third loses all.
  const std::string table =
      "Rank Player name          Points EPoints  StdDev   ERank    1  2  3\n"
      "   1 Bob                     0.5    3.50    0.00    1.00  100  0  0\n"
      "   2 Ann                     1.5    2.50    0.00    2.00    0100  0\n"
      "   3 A rather long name      0.0    0.00    0.00    3.00    0  0100\n";
  // The stream is made here because its format is examined after the command. Were fixed notation
  // with two decimals left on, the last check would read "3.14 2.00".
  std::ostringstream out;
  std::istringstream in;
  out.precision(3);
  prediction.ProcessCommand("simulate", "4", in, out);
  EXPECT_EQ(table, out.str());
  // The stream's own number format is back.
  out.str("");
  out << 3.14159 << " " << 2.0;
  EXPECT_EQ("3.14 2", out.str());
}

TEST_F(PredictionTest, TableWithoutPlayers) {
  CEloRatingCUI rating(rs, names);
  CPredictionCUI prediction(rating);
  // The name column is as wide as the longest name, but at least as wide as its heading, which
  // alone sets it here.
  EXPECT_EQ("Rank Player name   Points EPoints  StdDev   ERank  \n",
            Command(prediction, "simulate"));
}

TEST_F(PredictionTest, SameSeedSameTable) {
  CEloRatingCUI rating(rs, names);
  // Has to come before "results", which is when the ratings are taken over.
  Command(rating, "mm");
  CPredictionCUI prediction(rating);
  Command(prediction, "results", "",
          "addplayer Ann\naddplayer Bob\naddplayer Eve\naddresult 0 1 1\nx\n");
  Command(prediction, "simulations", "2000");
  // The parameter is the seed. Negative values are accepted and distinct from their positive
  // counterparts, and a missing one means 0. Equal tables from repeated runs also show that a
  // simulation leaves the entered results unchanged.
  const std::string first = Command(prediction, "simulate", "-17");
  EXPECT_EQ(first, Command(prediction, "simulate", "-17"));
  EXPECT_NE(first, Command(prediction, "simulate", "17"));
  EXPECT_EQ(Command(prediction, "simulate"),
            Command(prediction, "simulate", "0"));
}

}  // namespace
