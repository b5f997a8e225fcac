// The interval and distribution commands of the rating interface: the
// half-widths they store, the tables they write and the settings they
// refuse.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"

namespace {

// Runs one command with the given input for any interface it opens;
// numbers come out with 17 significant digits.
std::string Cmd(CEloRatingCUI& cui, const char* command,
                const std::string& parameters = "",
                const std::string& input = "") {
  return CommandOutput(cui, command, parameters, input, 17);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream is(text);
  for (std::string line; std::getline(is, line);) lines.push_back(line);
  return lines;
}

// Games among the players of a small generator; player `idle` (if any)
// has no games.
struct CFixture {
  CResultSet rs;
  std::vector<std::string> names;
  CFixture(int players, int games, int idle = -1) {
    for (int p = 0; p < players; p++)
      names.push_back("Player" + std::to_string(p));
    unsigned x = 2024;
    auto next = [&x](unsigned n) {
      x = x * 1103515245u + 12345u;
      return (x >> 8) % n;
    };
    for (int g = 0; g < games; g++) {
      unsigned w = next(players), b = next(players);
      if (int(w) == idle || int(b) == idle || w == b) continue;
      rs.Append(w, b, w < b ? next(3) : next(2));
    }
    if (idle == players - 1) {  // the set must know the last player
      rs.Append(unsigned(idle), unsigned(idle), 1);
      rs.RemoveGame(int(rs.GetGames()) - 1);
    }
  }
};

struct CBounds {
  double lower, upper;
};

CBounds PosteriorBounds(const CEloRatingCUI& cui, int player, int size,
                        double min, double max, double confidence) {
  CCDistribution d(size, min, max);
  cui.GetModel().GetPlayerDist(player, d);
  return {d.GetLowerValue(confidence), d.GetUpperValue(confidence)};
}

TEST(ExactDist, StoresEachPlayersPosteriorBounds) {
  CFixture f(6, 60, 5);
  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "mm");
  Cmd(cui, "confidence", "0.8");
  Cmd(cui, "resolution", "301");
  Cmd(cui, "minelo", "-1500");
  Cmd(cui, "maxelo", "1200");
  const std::vector<double> ratings = cui.GetModel().velo;
  Cmd(cui, "exactdist");
  EXPECT_EQ(ratings, cui.GetModel().velo);
  for (int i = 0; i < 6; i++) {
    const CBounds b = PosteriorBounds(cui, i, 301, -1500, 1200, 0.8);
    EXPECT_DOUBLE_EQ(ratings[i] - b.lower, cui.GetLower()[i]) << i;
    EXPECT_DOUBLE_EQ(b.upper - ratings[i], cui.GetUpper()[i]) << i;
  }
  // The player without games has the whole, uniform, range.
  EXPECT_NEAR(-1500 + 0.1 * 2700, ratings[5] - cui.GetLower()[5], 1);
  EXPECT_NE(cui.GetLower()[0], cui.GetUpper()[0]);
}

TEST(ExactDist, CountsDownEveryTenPlayers) {
  CFixture f(25, 300);
  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "resolution", "11");
  const std::string out = Cmd(cui, "exactdist");
  EXPECT_TRUE(std::regex_match(
      out, std::regex("20 left    \r10 left    \r0 left    \r"
                      "[0-9]{2}:[0-9]{2}:[0-9]{2},00              \n")))
      << out;
}

TEST(ExactDist, OpensTheChosenPlayersDistribution) {
  CFixture f(4, 30);
  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "mm");
  Cmd(cui, "resolution", "101");
  const std::vector<std::string> lines =
      Lines(Cmd(cui, "exactdist", "2", "mostlikely\nx\n"));
  CCDistribution d(101, -4500, 4500);
  cui.GetModel().GetPlayerDist(2, d);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("EloRating-Distribution>", lines[0].substr(0, 23));
  EXPECT_DOUBLE_EQ(d.GetMostLikelyValue(), std::stod(lines[0].substr(23)));
}

// With two players the joint posterior runs over the pairs of indices
// (size - k, k); their weights are written out here.
TEST(JointDist, TwoPlayersFollowTheirGames) {
  CResultSet rs;
  for (unsigned result : {2u, 2u, 1u, 0u, 2u}) rs.Append(0, 1, result);
  rs.Append(1, 0, 0);
  CEloRatingCUI cui(rs, {"A", "B"});
  Cmd(cui, "mm");
  const int n = 81;
  Cmd(cui, "resolution", std::to_string(n));
  Cmd(cui, "minelo", "-800");
  Cmd(cui, "maxelo", "800");
  Cmd(cui, "confidence", "0.9");
  Cmd(cui, "jointdist");

  const double w = 1600.0 / n, A = 32.8, D = 97.3;
  auto win = [&](double d) {
    return 1 / (1 + std::pow(10.0, (D - A - d) / 400));
  };
  auto loss = [&](double d) {
    return 1 / (1 + std::pow(10.0, (D + A + d) / 400));
  };
  CCDistribution first(n, -800, 800), second(n, -800, 800);
  for (int k = 1; k < n; k++) {
    const double delta = (n - 2 * k) * w;  // A's rating minus B's
    const double x = std::pow(win(delta), 3) * (1 - win(delta) - loss(delta)) *
                     loss(delta) * loss(-delta);
    first.vProbability[n - k] = second.vProbability[k] = x;
  }
  first.Normalize();
  second.Normalize();
  const std::vector<double>& r = cui.GetModel().velo;
  EXPECT_NEAR(r[0] - first.GetLowerValue(0.9), cui.GetLower()[0], 1e-9);
  EXPECT_NEAR(first.GetUpperValue(0.9) - r[0], cui.GetUpper()[0], 1e-9);
  EXPECT_NEAR(r[1] - second.GetLowerValue(0.9), cui.GetLower()[1], 1e-9);
  EXPECT_NEAR(second.GetUpperValue(0.9) - r[1], cui.GetUpper()[1], 1e-9);
}

TEST(JointDist, RefusesAnEnumerationWithoutEnd) {
  CFixture f(30, 200);
  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "mm");
  const std::vector<double> lower = cui.GetLower(), upper = cui.GetUpper();
  EXPECT_EQ(
      "Error: the joint distribution of 30 players on 1001 points is "
      "too long to enumerate; use fewer players or a lower "
      "resolution\n",
      Cmd(cui, "jointdist"));
  EXPECT_EQ(lower, cui.GetLower());
  EXPECT_EQ(upper, cui.GetUpper());
  // Three points each are still too many for thirty players, two are not.
  Cmd(cui, "resolution", "3");
  EXPECT_EQ(0u, Cmd(cui, "jointdist").find("Error: "));
  Cmd(cui, "resolution", "2");
  EXPECT_EQ(std::string::npos, Cmd(cui, "jointdist").find("Error: "));
}

// Each command refuses settings that leave no meaningful grid or level,
// and keeps the intervals it found.
TEST(DistributionSettings, AreCheckedBeforeAnyWork) {
  CFixture f(4, 30);
  struct {
    const char* setting;
    const char* value;
    const char* message;
  } cases[] = {
      {"resolution", "0", "Error: resolution must be between 1 and 1000000\n"},
      {"resolution", "-7", "Error: resolution must be between 1 and 1000000\n"},
      {"resolution", "1000001",
       "Error: resolution must be between 1 and 1000000\n"},
      {"minelo", "4500", "Error: minelo must be below maxelo\n"},
      {"maxelo", "-5000", "Error: minelo must be below maxelo\n"},
      {"maxelo", "1e308",
       "Error: the range from minelo to maxelo is too wide\n"},
      {"minelo", "-1e308",
       "Error: the range from minelo to maxelo is too wide\n"},
      {"confidence", "1.5", "Error: confidence must be between 0 and 1\n"},
      {"confidence", "-0.01", "Error: confidence must be between 0 and 1\n"},
  };
  for (const auto& c : cases)
    for (const char* command :
         {"exactdist", "jointdist", "advdist", "drawdist"}) {
      SCOPED_TRACE(testing::Message() << command << " after " << c.setting << " "
                                      << c.value);
      CEloRatingCUI cui(f.rs, f.names);
      Cmd(cui, "mm");
      const std::vector<double> lower = cui.GetLower();
      Cmd(cui, c.setting, c.value);
      EXPECT_EQ(c.message, Cmd(cui, command, "", "x\n"))
          << command << " " << c.setting << " " << c.value;
      EXPECT_EQ(lower, cui.GetLower());
    }

  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "maxelo", "0");
  EXPECT_EQ("Error: maxelo must be above 0 for the draw Elo\n",
            Cmd(cui, "drawdist"));
  EXPECT_EQ(0u, Cmd(cui, "advdist", "", "x\n").find("-"));
  Cmd(cui, "confidence", "2");
  EXPECT_EQ("Error: confidence must be between 0 and 1\n",
            Cmd(cui, "covariance"));
  // The ends of the level are fine.
  Cmd(cui, "confidence", "1");
  EXPECT_EQ("", Cmd(cui, "covariance"));
}

TEST(ParameterDist, BoundsLineAndGrid) {
  CFixture f(5, 80);
  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "mm");
  Cmd(cui, "resolution", "501");
  for (bool draw : {false, true}) {
    const std::vector<std::string> lines =
        Lines(Cmd(cui, draw ? "drawdist" : "advdist", "", "x\n"));
    ASSERT_EQ(2u, lines.size());
    CCDistribution d(501, draw ? 0 : -4500, 4500);
    if (draw)
      cui.GetModel().GetDrawEloDist(d);
    else
      cui.GetModel().GetAdvantageDist(d);
    std::ostringstream expected;
    expected.precision(17);
    expected << d.GetLowerValue(0.95) << " <= " << d.GetMostLikelyValue()
             << " <= " << d.GetUpperValue(0.95);
    EXPECT_EQ(expected.str(), lines[0]);
    EXPECT_EQ("EloRating-Distribution>", lines[1]);
  }
}

TEST(Covariance, SymmetricHalfWidthsAtTheConfidence) {
  CFixture f(5, 50, 2);
  CEloRatingCUI cui(f.rs, f.names);
  Cmd(cui, "mm");
  Cmd(cui, "confidence", "0.7");
  EXPECT_EQ("", Cmd(cui, "covariance"));
  const double k = NormInv(0.7);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(cui.GetLower()[i], cui.GetUpper()[i]);
    EXPECT_DOUBLE_EQ(k * std::sqrt(cui.GetModel().mCovariance.Element(i, i)),
                     cui.GetLower()[i]);
  }
  EXPECT_EQ(INFINITY, cui.GetLower()[2]);  // no games
}

// Too many players for the full matrices: a message instead of gigabytes.
TEST(Covariance, RefusesAHugeList) {
  CResultSet rs;
  rs.Append(0, 10000, 2);
  CEloRatingCUI cui(rs, std::vector<std::string>(10001, "X"));
  const std::string message =
      "Error: the covariance of 10001 players is too large to compute (at "
      "most 10000)\n";
  EXPECT_EQ(message, Cmd(cui, "covariance"));
  EXPECT_EQ(message, Cmd(cui, "los"));
  EXPECT_EQ(0.0, cui.GetLower()[0]);
}

////////////////////////////////////////////////////////////////////////////
// los
////////////////////////////////////////////////////////////////////////////

// The names at the start of the table's rows.
std::vector<std::string> RowNames(const std::string& out, int nameWidth) {
  std::vector<std::string> names;
  const std::vector<std::string> lines = Lines(out);
  for (std::size_t r = 1; r < lines.size(); r++) {
    std::string name = lines[r].substr(0, std::size_t(nameWidth));
    names.push_back(name.erase(name.find_last_not_of(' ') + 1));
  }
  return names;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

class LOSTest : public ::testing::Test {
 protected:
  LOSTest() : f(10, 200), cui(f.rs, f.names) { Cmd(cui, "mm"); }
  int Number(const std::string& name) const {
    return std::stoi(name.substr(6));
  }
  CFixture f;
  CEloRatingCUI cui;
};

TEST_F(LOSTest, CellsAreTruncatedLikelihoodsInRatingOrder) {
  const std::vector<double> lower = cui.GetLower();
  const std::string out = Cmd(cui, "los");
  EXPECT_EQ(lower, cui.GetLower());  // the half-widths stay those of mm
  const std::vector<std::string> lines = Lines(out);
  const std::vector<std::string> names = RowNames(out, 7);
  ASSERT_EQ(11u, lines.size());
  std::string heading = std::string(7, ' ') + " ";
  for (int c = 0; c < 10; c++) heading += " Pl";  // names cut to w - 1
  EXPECT_EQ(heading, lines[0]);

  const std::vector<double>& r = cui.GetModel().velo;
  const CMatrix& los = cui.GetModel().mLOS;
  for (int a = 0; a < 10; a++) {
    const int row = Number(names[a]);
    if (a > 0) {
      EXPECT_GE(r[Number(names[a - 1])], r[row]);
    }
    std::string expected = f.names[row] + " ";
    for (int b = 0; b < 10; b++)
      expected += RightAligned(
          a == b
              ? " "
              : std::to_string(long(los.Element(row, Number(names[b])) * 100)),
          3);
    EXPECT_EQ(expected, lines[a + 1]);
  }
}

TEST_F(LOSTest, WidthSetsTheDigits) {
  const std::vector<std::string> names = RowNames(Cmd(cui, "los"), 7);
  const int first = Number(names[0]), second = Number(names[1]);
  const double x = cui.GetModel().mLOS.Element(first, second);
  struct {
    const char* w;
    std::size_t width;
    double scale;
  } cases[] = {{"1", 2, 10},      {"-4", 2, 10},          {"2", 2, 10},
               {"3", 3, 100},     {"8", 8, 1e7},          {"12", 12, 1e7},
               {"100", 100, 1e7}, {"100000000", 100, 1e7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    const std::vector<std::string> lines =
        Lines(Cmd(cui, "los", std::string("0 2 ") + c.w));
    ASSERT_EQ(3u, lines.size()) << c.w;
    EXPECT_EQ(7 + 1 + 2 * c.width, lines[1].size()) << c.w;
    EXPECT_EQ(RightAligned(" ", c.width) +
                  RightAligned(std::to_string(long(x * c.scale)), c.width),
              lines[1].substr(8))
        << c.w;
  }
}

TEST_F(LOSTest, RangeOfPositionsIsCorrected) {
  const std::vector<std::string> all = RowNames(Cmd(cui, "los"), 7);
  struct {
    const char* parameters;
    int first, count;
  } cases[] = {
      {"2 3", 2, 3},         {"8 5", 8, 2},   {"-3 2", 0, 2},
      {"0 0", 0, 10},        {"12 2", 0, 10}, {"3 -4", 0, 10},
      {"abc 2", 0, 10},      {"9", 9, 1},     {"2147483647 2147483647", 0, 10},
      {"5 2147483647", 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    const std::vector<std::string> names =
        RowNames(Cmd(cui, "los", c.parameters), 7);
    EXPECT_EQ(std::vector<std::string>(all.begin() + c.first,
                                       all.begin() + c.first + c.count),
              names)
        << c.parameters;
  }
}

// Two groups that never met leave the information matrix singular: the
// likelihoods are not numbers, and are written as such.
TEST(LOS, UndefinedLikelihoodsAreWrittenAsNan) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(2, 3, 1);
  CEloRatingCUI cui(rs, {"A", "B", "C", "D"});
  Cmd(cui, "mm");
  const std::vector<std::string> lines = Lines(Cmd(cui, "los", "0 2 4"));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("  nan    ", lines[2].substr(1));  // then the blank diagonal
}

TEST(EmptyResultSet, EveryCommandAnswers) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  EXPECT_EQ("", Cmd(cui, "covariance"));
  EXPECT_EQ("  \n", Cmd(cui, "los"));
  EXPECT_TRUE(std::regex_match(
      Cmd(cui, "exactdist"),
      std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2},00              \n")));
  EXPECT_TRUE(std::regex_match(Cmd(cui, "jointdist"),
                               std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2},00\n")));
  // Without games the parameters' posteriors are uniform over the grid: the
  // tails of 2.5% end 225 inside it, and point 0 wins the tie.
  std::istringstream line(Lines(Cmd(cui, "advdist", "", "x\n"))[0]);
  double lower, mostLikely, upper;
  std::string le1, le2;
  line >> lower >> le1 >> mostLikely >> le2 >> upper;
  EXPECT_EQ("<=", le1);
  EXPECT_EQ("<=", le2);
  EXPECT_NEAR(-4275, lower, 1e-9);
  EXPECT_NEAR(-4500 + 4.5 * 1000 / 1001, mostLikely, 1e-9);
  EXPECT_NEAR(4275, upper, 1e-9);
}

}  // namespace
