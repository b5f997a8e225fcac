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

#include "base/Memory.h"
#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "model/CMatrix.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

// Games among the players of a small generator; player `idle` (if any)
// has no games.
struct CFixture {
  // The games are drawn from a fixed seed, so each run of a test sees the same set. `names` is
  // indexed by player number, which is why it must have an entry for the idle player as well.
  CResultSet rs;
  std::vector<std::string> names;
  CFixture(int players, int games, int idle = -1) {
    for (int p = 0; p < players; p++)
      names.push_back("Player" + std::to_string(p));
    unsigned x = 2024;
    // The arithmetic wraps modulo 2^32, which is defined for unsigned values. The lowest bits of
    // such a generator repeat after very few steps, so the shift by 8 drops them before the
    // remainder is taken.
    auto next = [&x](unsigned n) {
      x = x * 1103515245u + 12345u;
      return (x >> 8) % n;
    };
    for (int g = 0; g < games; g++) {
      unsigned w = next(players), b = next(players);
      // A draw that names the idle player or pairs a player with himself is dropped, so the set
      // usually holds fewer than `games` games. No result is drawn for it, and changing that would
      // shift the random sequence and with it every later game.
      if (int(w) == idle || int(b) == idle || w == b) continue;
      // Result 2 is a win for White, 1 a draw and 0 a loss. White with the higher number gets only
      // 0 or 1, so he never wins; this tilts the games towards low-numbered players and spreads
      // the ratings.
      rs.Append(w, b, w < b ? next(3) : next(2));
    }
    // An idle player in the middle is implied by the higher numbers around him, but the last one
    // appears in no game. Appending a game and removing it again leaves the games as they were,
    // while the set still counts him.
    if (idle == players - 1) {  // the set must know the last player
      rs.Append(unsigned(idle), unsigned(idle), 1);
      rs.RemoveGame(int(rs.GetGames()) - 1);
    }
  }
};

struct CBounds {
  double lower, upper;
};

// Works out the bounds straight from the model's posterior, past the command under test. The size,
// range and confidence must equal the settings given to `cui`, or the two results describe
// different grids.
CBounds PosteriorBounds(const CEloRatingCUI& cui, int player, int size,
                        double min, double max, double confidence) {
  CCDistribution d(size, min, max);
  cui.GetModel().GetPlayerDist(player, d);
  return {d.GetLowerValue(confidence), d.GetUpperValue(confidence)};
}

TEST(ExactDist, StoresEachPlayersPosteriorBounds) {
  CFixture f(6, 60, 5);
  CEloRatingCUI cui(f.rs, f.names);
  PreciseCommand(cui, "mm");
  PreciseCommand(cui, "confidence", "0.8");
  PreciseCommand(cui, "resolution", "301");
  PreciseCommand(cui, "minelo", "-1500");
  PreciseCommand(cui, "maxelo", "1200");
  // A copy taken before the command, so the comparison after it shows that exactdist changes the
  // intervals and leaves the ratings alone.
  const std::vector<double> ratings = cui.GetModel().velo;
  PreciseCommand(cui, "exactdist");
  EXPECT_EQ(ratings, cui.GetModel().velo);
  for (int i = 0; i < 6; i++) {
    const CBounds b = PosteriorBounds(cui, i, 301, -1500, 1200, 0.8);
    // The stored values are distances from the fitted rating, not from the posterior's most likely
    // value. The lower one is rating minus bound and the upper one bound minus rating.
    EXPECT_DOUBLE_EQ(ratings[i] - b.lower, cui.GetLower()[i]) << i;
    EXPECT_DOUBLE_EQ(b.upper - ratings[i], cui.GetUpper()[i]) << i;
  }
  // The player without games has the whole, uniform, range.
  EXPECT_NEAR(-1500 + 0.1 * 2700, ratings[5] - cui.GetLower()[5], 1);
  // An exact posterior is skewed in general, so the two half-widths differ. Equal ones would point
  // to a symmetric approximation such as that of covariance.
  EXPECT_NE(cui.GetLower()[0], cui.GetUpper()[0]);
}

TEST(ExactDist, CountsDownEveryTenPlayers) {
  CFixture f(25, 300);
  CEloRatingCUI cui(f.rs, f.names);
  // A coarse grid is enough here, since only the progress text is checked and not the numbers.
  PreciseCommand(cui, "resolution", "11");
  const std::string out = PreciseCommand(cui, "exactdist");
  // With 25 players the count is written at 20, 10 and 0 left, each time over the last one by the
  // carriage return. The blanks after the elapsed time cover what remains of the countdown.
  EXPECT_TRUE(std::regex_match(
      out, std::regex("20 left    \r10 left    \r0 left    \r"
                      "[0-9]{2}:[0-9]{2}:[0-9]{2},00              \n")))
      << out;
}

TEST(ExactDist, OpensTheChosenPlayersDistribution) {
  CFixture f(4, 30);
  CEloRatingCUI cui(f.rs, f.names);
  PreciseCommand(cui, "mm");
  PreciseCommand(cui, "resolution", "101");
  const std::vector<std::string> lines =
      Lines(PreciseCommand(cui, "exactdist", "2", "mostlikely\nx\n"));
  CCDistribution d(101, -4500, 4500);
  cui.GetModel().GetPlayerDist(2, d);
  // The player's number opens a prompt that reads from the given input. The answer to mostlikely
  // follows the first prompt on the same line, and the second line is the prompt that read x.
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("EloRating-Distribution>", lines[0].substr(0, 23));
  // The prompt is 23 characters long, so the number starts right after it. The grid of `d` runs
  // from -4500 to 4500 because the test leaves minelo and maxelo at their defaults.
  EXPECT_DOUBLE_EQ(d.GetMostLikelyValue(), std::stod(lines[0].substr(23)));
}

// With two players the joint posterior runs over the pairs of indices
// (size - k, k); their weights are written out here.
TEST(JointDist, TwoPlayersFollowTheirGames) {
  CResultSet rs;
  for (unsigned result : {2u, 2u, 1u, 0u, 2u}) rs.Append(0, 1, result);
  // Here B has White and loses, so this is a win for A with Black. It checks that colours are kept
  // apart, as the advantage now counts for B.
  rs.Append(1, 0, 0);
  CEloRatingCUI cui(rs, {"A", "B"});
  PreciseCommand(cui, "mm");
  const int n = 81;
  PreciseCommand(cui, "resolution", std::to_string(n));
  PreciseCommand(cui, "minelo", "-800");
  PreciseCommand(cui, "maxelo", "800");
  PreciseCommand(cui, "confidence", "0.9");
  PreciseCommand(cui, "jointdist");

  // `w` is the width of a grid cell, about 19.75 Elo. `A` and `D` are the advantage and draw Elo
  // and must match the values the model holds after a plain mm.
  const double w = 1600.0 / n, A = 32.8, D = 97.3;
  // Chance that White wins when rated `d` above Black; `loss` below is the chance that he loses,
  // and the draw gets the rest. For equal ratings that is about 0.41 and 0.32, leaving 0.27 for
  // the draw.
  auto win = [&](double d) {
    return 1 / (1 + std::pow(10.0, (D - A - d) / 400));
  };
  auto loss = [&](double d) {
    return 1 / (1 + std::pow(10.0, (D + A + d) / 400));
  };
  CCDistribution first(n, -800, 800), second(n, -800, 800);
  // Index 0 is left out because its partner would be index 81, beyond the grid of 81 points.
  for (int k = 1; k < n; k++) {
    // The indices differ by (n - k) - k cells. For k = 1 that is 79 cells, about 1560 Elo in A's
    // favour.
    const double delta = (n - 2 * k) * w;  // A's rating minus B's
    // The factors are A's three wins with White, his draw and his loss. The last is the game where
    // B had White and lost, so the difference enters with its sign turned.
    const double x = std::pow(win(delta), 3) * (1 - win(delta) - loss(delta)) *
                     loss(delta) * loss(-delta);
    // One `k` fixes both ratings, so the weight of the pair is also the marginal weight of each
    // player, and the two distributions mirror each other.
    first.vProbability[n - k] = second.vProbability[k] = x;
  }
  // The weights are bare products of likelihoods. They must sum to 1 before a bound at a given
  // confidence can be read off.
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
  PreciseCommand(cui, "mm");
  // Copies of the intervals mm left, to show that the refusal comes before anything is stored.
  const std::vector<double> lower = cui.GetLower(), upper = cui.GetUpper();
  EXPECT_EQ(
      "Error: the joint distribution of 30 players on 1001 points is "
      "too long to enumerate; use fewer players or a lower "
      "resolution\n",
      PreciseCommand(cui, "jointdist"));
  EXPECT_EQ(lower, cui.GetLower());
  EXPECT_EQ(upper, cui.GetUpper());
  // Three points each are still too many for thirty players, two are not.
  PreciseCommand(cui, "resolution", "3");
  // Position 0 means that the output begins with the error. The rest is left open, as the message
  // names the number of points.
  EXPECT_EQ(0u, PreciseCommand(cui, "jointdist").find("Error: "));
  PreciseCommand(cui, "resolution", "2");
  EXPECT_EQ(std::string::npos,
            PreciseCommand(cui, "jointdist").find("Error: "));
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
      {"minelo", "4500", "Error: minelo must be below maxelo\n"},
      {"maxelo", "-5000", "Error: minelo must be below maxelo\n"},
      {"maxelo", "1e308",
       "Error: the range from minelo to maxelo is too wide\n"},
      {"minelo", "-1e308",
       "Error: the range from minelo to maxelo is too wide\n"},
  };
  for (const auto& c : cases)
    for (const char* command :
         {"exactdist", "jointdist", "advdist", "drawdist"}) {
      SCOPED_TRACE(testing::Message()
                   << command << " after " << c.setting << " " << c.value);
      // A fresh interface for each command keeps the setting of one case from reaching the next.
      CEloRatingCUI cui(f.rs, f.names);
      PreciseCommand(cui, "mm");
      const std::vector<double> lower = cui.GetLower();
      // The setting itself is taken here; the range is checked only when a command uses it. That
      // allows both ends to be moved one after the other, even through a state where they cross.
      // Equal ends, as with minelo 4500, are refused too.
      PreciseCommand(cui, c.setting, c.value);
      // The whole output must be the message. Had advdist or drawdist gone on, its prompt would
      // have followed, and the x would have closed it.
      EXPECT_EQ(c.message, PreciseCommand(cui, command, "", "x\n"))
          << command << " " << c.setting << " " << c.value;
      EXPECT_EQ(lower, cui.GetLower());
    }

  CEloRatingCUI cui(f.rs, f.names);
  // The range from -4500 to 0 is valid for ratings and for the advantage. The draw Elo has a grid
  // that starts at 0, so nothing would be left of it.
  PreciseCommand(cui, "maxelo", "0");
  EXPECT_EQ("Error: maxelo must be above 0 for the draw Elo\n",
            PreciseCommand(cui, "drawdist"));
  // The output starts with the minus sign of the lower bound, which shows that advdist ran where
  // drawdist was refused.
  EXPECT_EQ(0u, PreciseCommand(cui, "advdist", "", "x\n").find("-"));
}

// The resolution and the confidence are refused when they are set, and keep
// their values.
TEST(DistributionSettings, AreRefusedWhenSet) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  const std::string resolution =
      "Error: resolution must be between 1 and 1000000\n";
  const std::string fraction =
      "Error: confidence must be strictly between 0 and 1; a fraction is "
      "expected, e.g. 0.95\n";
  const std::string level =
      "Error: confidence must be strictly between 0 and 1\n";
  // The table refers to the message strings above, so they have to outlive it. Values from 1 to
  // 100 look like percentages and get the hint about fractions; 0, negative values and 101 get the
  // plain message.
  struct {
    const char* setting;
    const char* value;
    const std::string& message;
  } cases[] = {
      {"resolution", "0", resolution},       {"resolution", "-7", resolution},
      {"resolution", "1000001", resolution}, {"confidence", "1.5", fraction},
      {"confidence", "95", fraction},        {"confidence", "100", fraction},
      {"confidence", "1", fraction},         {"confidence", "0", level},
      {"confidence", "-0.01", level},        {"confidence", "101", level},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.message, PreciseCommand(cui, c.setting, c.value))
        << c.setting << " " << c.value;
    // A setting without a value prints the current one. Nothing in the table is accepted, so the
    // defaults 1001 and 0.95 must still stand after each case.
    EXPECT_EQ(std::string(c.setting) == "resolution" ? 1001 : 0.95,
              std::stod(PreciseCommand(cui, c.setting)));
  }
  EXPECT_EQ("0.5\n", PreciseCommand(cui, "confidence", "0.5"));
  // Both limits of the resolution are themselves allowed.
  EXPECT_EQ("1000000\n", PreciseCommand(cui, "resolution", "1000000"));
  EXPECT_EQ("1\n", PreciseCommand(cui, "resolution", "1"));
}

TEST(ParameterDist, BoundsLineAndGrid) {
  CFixture f(5, 80);
  CEloRatingCUI cui(f.rs, f.names);
  PreciseCommand(cui, "mm");
  PreciseCommand(cui, "resolution", "501");
  for (bool draw : {false, true}) {
    const std::vector<std::string> lines =
        Lines(PreciseCommand(cui, draw ? "drawdist" : "advdist", "", "x\n"));
    ASSERT_EQ(2u, lines.size());
    // The draw Elo is measured from 0 upwards, so its grid ignores minelo; the advantage uses the
    // full range.
    CCDistribution d(501, draw ? 0 : -4500, 4500);
    if (draw)
      cui.GetModel().GetDrawEloDist(d);
    else
      cui.GetModel().GetAdvantageDist(d);
    std::ostringstream expected;
    // With 17 significant digits a double is written without loss, so the text can be compared
    // exactly.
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
  PreciseCommand(cui, "mm");
  PreciseCommand(cui, "confidence", "0.7");
  EXPECT_EQ("", PreciseCommand(cui, "covariance"));
  const double k = NormInv(0.7);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(cui.GetLower()[i], cui.GetUpper()[i]);
    // The half-width is the quantile times the standard deviation from the diagonal of the
    // covariance. The loop can include player 2, as his variance is infinite and equal infinities
    // pass this comparison.
    EXPECT_DOUBLE_EQ(k * std::sqrt(cui.GetModel().mCovariance.Element(i, i)),
                     cui.GetLower()[i]);
  }
  EXPECT_EQ(INFINITY, cui.GetLower()[2]);  // no games
}

// Too many players for the machine's memory: a message that says how much
// the two matrices would take (16 TB for a million players), instead of a
// failed allocation.
TEST(Covariance, RefusesAListBeyondTheMemory) {
  const int players = 1000000;
  // A machine with 16 TB or more would accept the list and start the computation, so the test
  // stops here in that case.
  ASSERT_LT(PhysicalMemory(), 2 * SquareMatrixBytes(players));
  CResultSet rs;
  // One game between the first and the last number is enough to make the set count a million
  // players.
  rs.Append(0, players - 1, 2);
  CEloRatingCUI cui(rs, std::vector<std::string>(size_t(players), "X"));
  const std::string message =
      "Error: the covariance of 1000000 players would "
      "need 16000.0 GB of memory, more than the " +
      Gigabytes(PhysicalMemory()) + " of this machine\n";
  EXPECT_EQ(message, PreciseCommand(cui, "covariance"));
  // los needs the same covariance, so it is refused with the same words.
  EXPECT_EQ(message, PreciseCommand(cui, "los"));
  EXPECT_EQ(0.0, cui.GetLower()[0]);
}

TEST(Covariance, MemoryInGigabytes) {
  // Each element takes 8 bytes, and 10000 × 10000 of them make 8e8. A gigabyte is 10^9 bytes here,
  // so two such matrices read 1.6 GB.
  EXPECT_EQ(8e8, SquareMatrixBytes(10000));
  EXPECT_EQ("0.0 GB", Gigabytes(0));
  EXPECT_EQ("1.6 GB", Gigabytes(2 * SquareMatrixBytes(10000)));
  EXPECT_EQ("128.0 GB", Gigabytes(128e9));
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
    // For a name of blanks only, the search returns npos; adding 1 wraps to 0 and the whole text
    // is erased.
    names.push_back(name.erase(name.find_last_not_of(' ') + 1));
  }
  return names;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  // Text wider than the column is returned whole. The test comes before the subtraction because
  // the sizes are unsigned and would wrap.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

class LOSTest : public ::testing::Test {
 protected:
  // The ratings are fitted here, so each test starts from the same order of players and the
  // half-widths of mm.
  LOSTest() : f(10, 200), cui(f.rs, f.names) { PreciseCommand(cui, "mm"); }
  int Number(const std::string& name) const {
    return std::stoi(name.substr(6));
  }
  // Members are built in the order of their declaration. `f` has to stay above `cui`, which is
  // constructed from its games and names.
  CFixture f;
  CEloRatingCUI cui;
};

TEST_F(LOSTest, CellsAreTruncatedLikelihoodsInRatingOrder) {
  const std::vector<double> lower = cui.GetLower();
  const std::string out = PreciseCommand(cui, "los");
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
    // Equal ratings are allowed next to each other, so the order is checked as non-increasing.
    if (a > 0) {
      EXPECT_GE(r[Number(names[a - 1])], r[row]);
    }
    // Each cell is the likelihood of the row's player over the column's, cut and not rounded, so
    // 0.999 shows as 99. The player's own cell stays blank.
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
  const std::vector<std::string> names =
      RowNames(PreciseCommand(cui, "los"), 7);
  const int first = Number(names[0]), second = Number(names[1]);
  const double x = cui.GetModel().mLOS.Element(first, second);
  // A cell of width w holds a blank and w - 1 digits, but no more than 7 digits. The width itself
  // is kept between 2 and 100, so "-4" acts as 2 and "100000000" as 100.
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
        Lines(PreciseCommand(cui, "los", std::string("0 2 ") + c.w));
    ASSERT_EQ(3u, lines.size()) << c.w;
    EXPECT_EQ(7 + 1 + 2 * c.width, lines[1].size()) << c.w;
    // The row starts after 7 characters of name and a blank. The leader's own blank cell comes
    // first, then his likelihood against the second player.
    EXPECT_EQ(RightAligned(" ", c.width) +
                  RightAligned(std::to_string(long(x * c.scale)), c.width),
              lines[1].substr(8))
        << c.w;
  }
}

TEST_F(LOSTest, RangeOfPositionsIsCorrected) {
  const std::vector<std::string> all = RowNames(PreciseCommand(cui, "los"), 7);
  // The parameters are a first position and a count. A negative start becomes 0, and a count that
  // runs past the end is cut, so "8 5" gives 2 rows. A start beyond the list or a count below 1
  // gives the whole table. The largest int checks that start plus count does not overflow.
  struct {
    const char* parameters;
    int first, count;
  } cases[] = {{"2 3", 2, 3},         {"8 5", 8, 2},
               {"-3 2", 0, 2},        {"0 0", 0, 10},
               {"12 2", 0, 10},       {"3 -4", 0, 10},
               {"9", 9, 1},           {"2147483647 2147483647", 0, 10},
               {"5 2147483647", 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    const std::vector<std::string> names =
        RowNames(PreciseCommand(cui, "los", c.parameters), 7);
    EXPECT_EQ(std::vector<std::string>(all.begin() + c.first,
                                       all.begin() + c.first + c.count),
              names)
        << c.parameters;
  }
  for (const char* bad : {"abc 2", "0 2.5", "0 2 3w"})
    EXPECT_EQ(0u, PreciseCommand(cui, "los", bad).find("Error: \"")) << bad;
}

// Two groups that never met: each pair within a group gets its likelihood,
// a pair across groups none, written "-".
TEST(LOS, PairsAcrossGroupsAreUndefined) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  // D held the draw with Black, against the advantage of White, so he ranks above C with 529 to
  // 470. The two figures add up to 999 because both are cut.
  rs.Append(2, 3, 1);
  CEloRatingCUI cui(rs, {"A", "B", "C", "D"});
  PreciseCommand(cui, "mm");
  EXPECT_EQ(
      "     A   D   C   B\n"
      "A        -   - 706\n"
      "D    -     529   -\n"
      "C    - 470       -\n"
      "B  293   -   -    \n",
      PreciseCommand(cui, "los", "0 4 4"));
}

// Random games within two groups that never meet: even players (6 of them)
// and odd ones (5), the last player of the set without games.
CResultSet TwoGroups() {
  CResultSet rs;
  unsigned x = 77;
  auto next = [&x](unsigned n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  };
  for (int g = 0; g < 200; g++) {
    const unsigned parity = unsigned(g % 2), size = parity ? 5 : 6;
    // Doubling and adding the parity gives the even numbers 0 to 10 or the odd ones 1 to 9, so no
    // game joins the groups. Number 11 is beyond both and stays idle.
    const unsigned w = 2 * next(size) + parity, b = 2 * next(size) + parity;
    if (w != b) rs.Append(w, b, next(3));
  }
  rs.Append(11, 11, 1);
  rs.RemoveGame(int(rs.GetGames()) - 1);
  return rs;
}

// Every fit and every uncertainty command says once that the groups cannot
// be compared; connected data gets no such line.
TEST(DisconnectedGroups, EveryFitAndUncertaintyCommandWarns) {
  const CResultSet rs = TwoGroups();
  std::vector<std::string> names;
  for (int p = 0; p < 12; p++) names.push_back("P" + std::to_string(p));
  CEloRatingCUI cui(rs, names);
  const std::string warning =
      "Warning: the players form 2 groups that never met (the largest has 6 "
      "players); ratings of different groups cannot be compared; \"connect "
      "N\" keeps only player N's group\n";
  std::string errors;
  // mm may go on with a remark on the draws of these random results.
  PreciseCommandCapturingErrors(cui, "mm", "", errors);
  // The warning must come first, and the next check finds no second mention of groups after it.
  // The idle player is not counted as a third group.
  EXPECT_EQ(0u, errors.find(warning));
  EXPECT_EQ(std::string::npos, errors.find("groups", warning.size()));
  for (const char* command : {"covariance", "los", "exactdist"}) {
    PreciseCommandCapturingErrors(cui, command, "", errors);
    EXPECT_EQ(warning, errors) << command;
  }
  // ELOstat centres the whole set: the groups drift apart and it never
  // settles, which it says too.
  PreciseCommandCapturingErrors(cui, "elostat", "", errors);
  EXPECT_EQ(0u, errors.find(warning));
  EXPECT_NE(std::string::npos,
            errors.find("Warning: elostat stopped after 10000 iterations "
                        "without converging (last change "));
  EXPECT_NE(std::string::npos,
            errors.find("); likely cause: groups of players that never met\n"));
  // Five points keep the joint enumeration over twelve players short enough to be accepted.
  PreciseCommand(cui, "resolution", "5");
  PreciseCommandCapturingErrors(cui, "jointdist", "", errors);
  EXPECT_EQ(warning, errors);

  CFixture connected(5, 40);
  CEloRatingCUI other(connected.rs, connected.names);
  for (const char* command : {"mm", "elostat", "covariance", "los"}) {
    PreciseCommandCapturingErrors(other, command, "", errors);
    // `errors` still holds the warning from above, so an empty text also shows that each call
    // replaces it.
    EXPECT_EQ("", errors) << command;
  }
}

// Separate groups keep mm from nothing: with no prior, a player who won
// every game is what stops it, and its warning names him as the cause also
// when the groups are separate.
TEST(DisconnectedGroups, MMBlamesTheUnbeatenPlayerNotTheGroups) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(0, 2, 2);
  // Apart from A, each player has both gained and given up at least half a point, so A alone has
  // no finite rating without a prior.
  rs.Append(1, 2, 1);
  rs.Append(2, 1, 2);
  rs.Append(3, 4, 1);
  rs.Append(4, 3, 2);
  const std::vector<std::string> names = {"A", "B", "C", "D", "E"};
  CEloRatingCUI cui(rs, names);
  std::string errors;
  PreciseCommandCapturingErrors(cui, "mm", "", errors);
  // With the default prior A's rating stays finite and mm settles, although the groups are
  // separate. Only the change to prior 0 makes the difference.
  EXPECT_EQ(std::string::npos, errors.find("stopped after")) << errors;
  PreciseCommand(cui, "prior", "0");
  PreciseCommandCapturingErrors(cui, "mm", "", errors);
  EXPECT_NE(std::string::npos,
            errors.find("Warning: mm stopped after 10000 iterations without "
                        "converging (last change "))
      << errors;
  EXPECT_NE(std::string::npos,
            errors.find("); likely cause: a player with only wins or only "
                        "losses and no prior\n"))
      << errors;
}

// Each group is measured on its own: finite intervals for every player with
// games, real likelihoods within a group and none across.
TEST(DisconnectedGroups, CovarianceAndLOSWorkGroupByGroup) {
  const CResultSet rs = TwoGroups();
  std::vector<std::string> names;
  for (int p = 0; p < 12; p++) names.push_back("P" + std::to_string(p));
  CEloRatingCUI cui(rs, names);
  std::string errors;
  PreciseCommandCapturingErrors(cui, "mm", "", errors);
  PreciseCommandCapturingErrors(cui, "covariance", "", errors);
  // Player 11 has no games and is left out of the loop.
  for (int i = 0; i < 11; i++) {
    EXPECT_TRUE(std::isfinite(cui.GetLower()[size_t(i)])) << i;
    EXPECT_GT(cui.GetLower()[size_t(i)], 0) << i;
  }
  // No los command has run yet: covariance fills this matrix as well.
  const CMatrix& los = cui.GetModel().mLOS;
  for (int i = 0; i < 11; i++)
    for (int j = 0; j < 11; j++) {
      if (i == j) continue;
      // The parity of a number tells its group. Within one, the two directions of a pair must add
      // up to 1.
      if (i % 2 == j % 2) {
        EXPECT_GE(los.Element(i, j), 0) << i << " " << j;
        EXPECT_NEAR(1, los.Element(i, j) + los.Element(j, i), 1e-12);
      } else {
        EXPECT_TRUE(std::isnan(los.Element(i, j))) << i << " " << j;
      }
    }
  // In the table a pair across groups shows "-", a pair within one a number.
  const std::vector<std::string> lines =
      Lines(PreciseCommandCapturingErrors(cui, "los", "0 12 4", errors));
  ASSERT_EQ(13u, lines.size());
  int dashes = 0, numbers = 0;
  for (size_t r = 1; r < lines.size(); r++) {
    // The name column takes 3 characters and a blank. The blank cell on the diagonal gives no word
    // when read, so it counts neither as a dash nor as a number.
    std::istringstream row(lines[r].substr(4));
    for (std::string cell; row >> cell;) (cell == "-" ? dashes : numbers)++;
  }
  // The idle player, in no group, shows "-" in his row and his column.
  EXPECT_EQ(2 * 6 * 5 + 2 * 11, dashes);
  // The 50 numbers and the 82 dashes together make the 132 ordered pairs of twelve players.
  EXPECT_EQ(6 * 5 + 5 * 4, numbers);

  // In CSV and JSON such a pair has no value: an empty field, null.
  ASSERT_TRUE(cui.SetTableFormat("csv"));
  const std::vector<std::string> records =
      Lines(PreciseCommandCapturingErrors(cui, "los", "", errors));
  // A heading, then one record for each ordered pair of different players.
  ASSERT_EQ(1u + 12 * 11, records.size());
  int empty = 0;
  for (size_t r = 1; r < records.size(); r++) {
    const bool idle = records[r].find(",P11,") != std::string::npos;
    // The likelihood is the last field, so a record without one ends in a comma.
    const bool blank = records[r].back() == ',';
    EXPECT_TRUE(blank || !idle) << records[r];
    empty += idle;
  }
  EXPECT_EQ(2 * 11, empty);
  ASSERT_TRUE(cui.SetTableFormat("json"));
  const std::string json =
      PreciseCommandCapturingErrors(cui, "los", "", errors);
  std::size_t nulls = 0;
  for (std::size_t at = json.find("\"los\":null"); at != std::string::npos;
       at = json.find("\"los\":null", at + 1))
    nulls++;
  // The same 82 pairs as the dashes of the table: 60 across the groups and 22 with the idle
  // player.
  EXPECT_EQ(2u * 6 * 5 + 2 * 11, nulls);
}

TEST(EmptyResultSet, EveryCommandAnswers) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  EXPECT_EQ("", PreciseCommand(cui, "covariance"));
  // Only the heading is left, without names or columns.
  EXPECT_EQ("  \n", PreciseCommand(cui, "los"));
  EXPECT_TRUE(std::regex_match(
      PreciseCommand(cui, "exactdist"),
      std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2},00              \n")));
  EXPECT_TRUE(std::regex_match(PreciseCommand(cui, "jointdist"),
                               std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2},00\n")));
  // Without games the parameters' posteriors are uniform over the grid: the
  // tails of 2.5% end 225 inside it, and point 0 wins the tie.
  std::istringstream line(Lines(PreciseCommand(cui, "advdist", "", "x\n"))[0]);
  double lower, mostLikely, upper;
  std::string le1, le2;
  line >> lower >> le1 >> mostLikely >> le2 >> upper;
  EXPECT_EQ("<=", le1);
  EXPECT_EQ("<=", le2);
  // The range is 9000 wide, and 2.5% of it is 225, which puts the bounds at -4275 and 4275.
  EXPECT_NEAR(-4275, lower, 1e-9);
  // A point stands for the middle of its cell. The cells are 9000 / 1001 wide, so point 0 lies
  // about 4.4955 above the lower end.
  EXPECT_NEAR(-4500 + 4.5 * 1000 / 1001, mostLikely, 1e-9);
  EXPECT_NEAR(4275, upper, 1e-9);
}

}  // namespace
