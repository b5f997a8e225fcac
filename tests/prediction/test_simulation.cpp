#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "prediction/CRandom.h"
#include "prediction/CTournamentSimulation.h"
#include "results/CResultSet.h"

namespace {

const int DefaultScore[3] = {0, 1, 2};

// A model without players: only its advantage and draw Elo matter here.
class SimulationTest : public ::testing::Test {
 protected:
  CResultSet noGames;
  CCondensedResults crs{noGames};
  CBradleyTerry model{crs};

  // Runs a whole simulation and returns the warnings it wrote.
  std::string Simulate(CTournamentSimulation& simulation, const CResultSet& rs,
                       int simulations, uint32_t seed) {
    std::ostringstream out;
    CRandom<uint32_t> random(seed);
    simulation.CountPlayedGames(rs, out);
    simulation.Simulate(simulations, random);
    return out.str();
  }
};

struct Game {
  int white, black;
};

// Exact figures of every player's final points, by enumerating the outcomes
// of the remaining games with the model's probabilities (ratings held
// fixed): mean, mean square, and the probabilities of finishing alone at
// the top and of sharing the top.
struct Exact {
  std::vector<double> mean, square, alone, shared;
  explicit Exact(size_t n) : mean(n), square(n), alone(n), shared(n) {}
};

void Enumerate(const CBradleyTerry& model, const std::vector<double>& elo,
               const std::vector<Game>& remaining, std::vector<double> points,
               double probability, size_t g, Exact& exact) {
  if (g == remaining.size()) {
    double top = points[0];
    int leaders = 0;
    for (double x : points) top = std::max(top, x);
    for (double x : points) leaders += x == top;
    for (size_t p = 0; p < points.size(); p++) {
      exact.mean[p] += probability * points[p];
      exact.square[p] += probability * points[p] * points[p];
      if (points[p] == top) exact.shared[p] += probability;
      if (points[p] == top && leaders == 1) exact.alone[p] += probability;
    }
    return;
  }
  const Game game = remaining[g];
  const double delta = elo[game.white] - elo[game.black];
  const double pW = model.WinProbability(delta);
  const double pL = model.LossProbability(delta);
  const double outcome[3] = {pL, 1 - pW - pL, pW};  // by White's outcome
  for (int k = 0; k < 3; k++) {
    std::vector<double> next = points;
    next[game.white] += DefaultScore[k];
    next[game.black] += DefaultScore[2 - k];
    Enumerate(model, elo, remaining, next, probability * outcome[k], g + 1,
              exact);
  }
}

TEST_F(SimulationTest, MeansAndDeviationsMatchEnumeration) {
  model.eloAdvantage = 60;  // large enough to show which side has White
  const std::vector<double> elo = {0, 150, -80};
  const std::vector<double> stdDev(3, 0.0);
  CResultSet rs;
  rs.Append(1, 0, 0);  // player 0 already won as Black against player 1
  std::vector<Game> remaining;
  for (int w = 0; w < 3; w++)
    for (int b = 0; b < 3; b++)
      if (w != b && !(w == 1 && b == 0)) remaining.push_back({w, b});
  Exact exact(3);
  Enumerate(model, elo, remaining, {2, 0, 0}, 1, 0, exact);

  const int simulations = 200000;
  CTournamentSimulation simulation(model, elo, stdDev, 1, DefaultScore);
  EXPECT_EQ("", Simulate(simulation, rs, simulations, 5));
  for (int p = 0; p < 3; p++) {
    const double mean = exact.mean[p];
    const double sd = std::sqrt(exact.square[p] - mean * mean);
    EXPECT_NEAR(mean, simulation.ExpectedPoints(p, 1), 5 * sd / 447)
        << "player " << p;
    EXPECT_NEAR(sd, simulation.StandardDeviation(p, 1), 0.01) << "player " << p;
    EXPECT_NEAR(mean / 2, simulation.ExpectedPoints(p, 0.5), 5 * sd / 447);
    // Ties at the top go either way, depending on the sort.
    const double first = simulation.Percentage(p, 0) / 100.0;
    EXPECT_GE(first, exact.alone[p] - 0.01) << "player " << p;
    EXPECT_LE(first, exact.shared[p] + 0.01) << "player " << p;
  }
  EXPECT_EQ(2, simulation.Points(0, 1));
  EXPECT_EQ(1, simulation.Points(0, 0.5));
  // The final order is by expected points.
  for (int r = 1; r < 3; r++)
    EXPECT_GT(exact.mean[simulation.GetRanked(r - 1)],
              exact.mean[simulation.GetRanked(r)]);
}

// Every tournament ranks each player once: the counts of each rank and of
// each player add up to the number of simulations, and the expected ranks
// to 1 + 2 + ... + n.
TEST_F(SimulationTest, RankCountsAreConsistent) {
  const std::vector<double> elo = {10, 0, -10, 5};
  const std::vector<double> stdDev = {50, 0, 100, 20};
  const int simulations = 3000;
  CTournamentSimulation simulation(model, elo, stdDev, 2, DefaultScore);
  Simulate(simulation, CResultSet(), simulations, 9);
  double ranks = 0;
  for (int p = 0; p < 4; p++) {
    int64_t byPlayer = 0, byRank = 0, sum = 0;
    for (int r = 0; r < 4; r++) {
      byPlayer += simulation.GetRankCount(p, r);
      byRank += simulation.GetRankCount(r, p);
      sum += int64_t(r) * simulation.GetRankCount(p, r);
    }
    EXPECT_EQ(simulations, byPlayer);
    EXPECT_EQ(simulations, byRank);
    EXPECT_EQ(sum, simulation.GetRankSum(p));
    ranks += simulation.ExpectedRank(p);
  }
  EXPECT_NEAR(10, ranks, 1e-9);
}

TEST_F(SimulationTest, SameSeedSameResults) {
  const std::vector<double> elo = {0, 30, 60};
  const std::vector<double> stdDev = {40, 40, 40};
  CTournamentSimulation a(model, elo, stdDev, 1, DefaultScore);
  CTournamentSimulation b(model, elo, stdDev, 1, DefaultScore);
  CTournamentSimulation c(model, elo, stdDev, 1, DefaultScore);
  Simulate(a, CResultSet(), 2000, 77);
  Simulate(b, CResultSet(), 2000, 77);
  Simulate(c, CResultSet(), 2000, 78);
  bool differs = false;
  for (int p = 0; p < 3; p++) {
    EXPECT_EQ(a.GetSumOfPoints(p), b.GetSumOfPoints(p));
    EXPECT_EQ(a.GetSumOfSquares(p), b.GetSumOfSquares(p));
    EXPECT_EQ(a.GetRankSum(p), b.GetRankSum(p));
    EXPECT_EQ(a.GetRanked(p), b.GetRanked(p));
    differs = differs || a.GetSumOfPoints(p) != c.GetSumOfPoints(p);
  }
  EXPECT_TRUE(differs);
}

// Each player's strength is drawn around its rating: a wide spread brings
// the favourite's expected score towards one half.
TEST_F(SimulationTest, SpreadOfRatingsEntersTheGames) {
  const std::vector<double> elo = {400, 0};
  CTournamentSimulation fixed(model, elo, {0, 0}, 10, DefaultScore);
  CTournamentSimulation spread(model, elo, {2000, 2000}, 10, DefaultScore);
  Simulate(fixed, CResultSet(), 20000, 1);
  Simulate(spread, CResultSet(), 20000, 1);
  // 20 games, 40 points in all.
  EXPECT_GT(fixed.ExpectedPoints(0, 1), 33);
  EXPECT_LT(spread.ExpectedPoints(0, 1), 26);
  EXPECT_GT(spread.ExpectedPoints(0, 1), 20);
}

TEST_F(SimulationTest, GamesBeyondTheRoundsAreIgnoredFromTheEarliest) {
  CResultSet rs;
  rs.Append(0, 1, 2);  // earliest: ignored
  rs.Append(1, 0, 1);
  rs.Append(0, 1, 0);  // latest of White 0 against Black 1: counts
  const std::vector<double> elo = {0, 0}, stdDev = {0, 0};
  CTournamentSimulation simulation(model, elo, stdDev, 1, DefaultScore);
  EXPECT_EQ("warning: more games than rounds\n",
            Simulate(simulation, rs, 10, 0));
  EXPECT_EQ(1, simulation.Points(0, 1));
  EXPECT_EQ(3, simulation.Points(1, 1));
  // Every game is already played, so every tournament ends the same.
  EXPECT_EQ(10, simulation.GetSumOfPoints(0));
  EXPECT_EQ(30, simulation.GetSumOfPoints(1));
  EXPECT_EQ(0, simulation.StandardDeviation(1, 1));
  EXPECT_EQ(100, simulation.Percentage(1, 0));
  EXPECT_EQ(100, simulation.Percentage(0, 1));
  EXPECT_EQ(1, simulation.ExpectedRank(1));
}

// Without rounds, or with a negative number of them, nothing is played and
// every game of the result set is beyond the schedule.
TEST_F(SimulationTest, NoRoundsNoGames) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(2, 0, 1);
  const std::vector<double> elo = {0, 0, 0}, stdDev = {100, 100, 100};
  for (int rounds : {0, -3}) {
    CTournamentSimulation simulation(model, elo, stdDev, rounds, DefaultScore);
    EXPECT_EQ("warning: more games than rounds\nwarning: more games than rounds\n",
              Simulate(simulation, rs, 50, 0));
    for (int p = 0; p < 3; p++) {
      EXPECT_EQ(0, simulation.GetSumOfPoints(p));
      EXPECT_EQ(0, simulation.ExpectedPoints(p, 0.5));
      EXPECT_EQ(0, simulation.StandardDeviation(p, 0.5));
    }
  }
}

// A rating gap of 10000 Elo makes every game a certain win of the favourite.
TEST_F(SimulationTest, CertainWinner) {
  const std::vector<double> elo = {0, 10000, 0}, stdDev = {0, 0, 0};
  CTournamentSimulation simulation(model, elo, stdDev, 1, DefaultScore);
  Simulate(simulation, CResultSet(), 1000, 3);
  EXPECT_EQ(1, simulation.GetRanked(0));
  EXPECT_EQ(1, simulation.ExpectedRank(1));
  EXPECT_EQ(100, simulation.Percentage(1, 0));
  EXPECT_EQ(0, simulation.Percentage(1, 1));
  EXPECT_EQ(0, simulation.Percentage(1, 2));
  EXPECT_EQ(8, simulation.ExpectedPoints(1, 1));  // 4 games won
  EXPECT_EQ(0, simulation.StandardDeviation(1, 1));
}

// Sums that 32-bit integers could not hold stay exact in 64 bits; scores so
// large that even those could overflow are summed in double precision.
TEST_F(SimulationTest, LargeScoresDoNotOverflow) {
  const std::vector<double> elo = {10000, 0}, stdDev = {0, 0};
  const int thousand[3] = {0, 1, 1000};
  CTournamentSimulation exact(model, elo, stdDev, 1, thousand);
  Simulate(exact, CResultSet(), 1000, 0);
  EXPECT_TRUE(exact.IsExact());
  EXPECT_EQ(2000000.0, exact.GetSumOfPoints(0));
  EXPECT_EQ(4000000000.0, exact.GetSumOfSquares(0));
  EXPECT_EQ(0, exact.StandardDeviation(0, 1));

  const int huge[3] = {-2147483647 - 1, 0, 2147483647};
  CTournamentSimulation wide(model, elo, stdDev, 1000, huge);
  Simulate(wide, CResultSet(), 100, 0);
  EXPECT_FALSE(wide.IsExact());
  EXPECT_FLOAT_EQ(2000 * 2147483647.0, wide.ExpectedPoints(0, 1));
  EXPECT_FLOAT_EQ(-2000 * 2147483648.0, wide.ExpectedPoints(1, 1));
  EXPECT_EQ(0, wide.GetRanked(0));
}

// Identical points in every tournament: the single-precision mean square
// and squared mean may round apart, on either side; the deviation stays a
// number and shows as 0.00.
TEST_F(SimulationTest, ConstantPointsHaveNoDeviation) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  const std::vector<double> elo = {0, 0}, stdDev = {0, 0};
  for (int simulations : {3, 7, 1000, 99999})
    for (double m : {0.1, 0.3, 0.7, 1.1, 3.3}) {
      CTournamentSimulation simulation(model, elo, stdDev, 1, DefaultScore);
      Simulate(simulation, rs, simulations, 0);
      for (int p = 0; p < 2; p++) {
        const float sd = simulation.StandardDeviation(p, m);
        EXPECT_TRUE(sd >= 0 && sd < 0.005)
            << sd << " with " << simulations << " simulations, multiplier " << m;
      }
    }
}

TEST_F(SimulationTest, NoPlayers) {
  const std::vector<double> none;
  CTournamentSimulation simulation(model, none, none, 1, DefaultScore);
  EXPECT_EQ("", Simulate(simulation, CResultSet(), 100, 0));
  EXPECT_EQ(0, simulation.GetPlayers());
}

}  // namespace
