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
    EXPECT_EQ(
        "warning: more games than rounds\nwarning: more games than rounds\n",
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
        EXPECT_TRUE(sd >= 0 && sd < 0.005) << sd << " with " << simulations
                                           << " simulations, multiplier " << m;
      }
    }
}

// The simulation written out step by step, one game and one pair's
// probabilities at a time, every pair visited whether or not it has games
// left: the same seed must consume the same random numbers and give the same
// sums, rank counts and final order.
struct Reference {
  std::vector<int64_t> sum, sum2, rankSum, rankCount;
  std::vector<int> ranking;
};

Reference RunReference(const CBradleyTerry& model,
                       const std::vector<double>& elo,
                       const std::vector<double>& stdDev, int rounds,
                       const int* score, const CResultSet& rs, int simulations,
                       uint32_t seed) {
  const int n = int(elo.size());
  CRandom<uint32_t> random(seed);
  std::vector<int> played(n * n, 0), already(n, 0);
  for (unsigned g = rs.GetGames(); g-- > 0;) {
    const int w = int(rs.GetWhite(g)), b = int(rs.GetBlack(g));
    const unsigned c = rs.GetResult(g);
    if (played[n * b + w] < rounds) {
      played[n * b + w]++;
      already[w] += score[c];
      already[b] += score[2 - c];
    }
  }
  Reference ref;
  ref.sum.assign(n, 0);
  ref.sum2.assign(n, 0);
  ref.rankSum.assign(n, 0);
  ref.rankCount.assign(n * n, 0);
  for (int p = 0; p < n; p++) ref.ranking.push_back(p);
  for (int s = 0; s < simulations; s++) {
    std::vector<int64_t> points(already.begin(), already.end());
    std::vector<double> rating = elo;
    for (int i = n - 1; i >= 0; i--)
      rating[i] += stdDev[i] * random.NormalValue();
    for (int i = n - 1; i >= 0; i--)
      for (int j = n - 1; j >= 0; j--) {
        if (j == i) continue;
        const double delta = rating[i] - rating[j];
        const double pW = model.WinProbability(delta);
        const double pL = model.LossProbability(delta);
        for (int k = rounds - played[n * j + i]; k > 0; k--) {
          const double u = (random.NewValue() & 0x7fffffffu) / 2147483648.0;
          if (u < pW) {
            points[i] += score[2];
            points[j] += score[0];
          } else if (u < pW + pL) {
            points[i] += score[0];
            points[j] += score[2];
          } else {
            points[i] += score[1];
            points[j] += score[1];
          }
        }
      }
    std::sort(ref.ranking.begin(), ref.ranking.end(),
              [&](int a, int b) { return points[a] > points[b]; });
    for (int p = 0; p < n; p++) {
      ref.sum[p] += points[p];
      ref.sum2[p] += points[p] * points[p];
    }
    for (int r = 0; r < n; r++) {
      ref.rankSum[ref.ranking[r]] += r;
      ref.rankCount[n * ref.ranking[r] + r]++;
    }
  }
  std::sort(ref.ranking.begin(), ref.ranking.end(),
            [&](int a, int b) { return ref.sum[a] > ref.sum[b]; });
  return ref;
}

TEST_F(SimulationTest, ConsumesTheRandomNumbersStepByStep) {
  // Three and five players leave a spare normal deviate from one tournament
  // to the next; the games played leave some pairs with fewer games to play
  // and some with none; equal ratings without spread give many ties.
  CResultSet played;
  played.Append(0, 1, 2);
  played.Append(1, 0, 1);
  played.Append(2, 0, 0);
  played.Append(0, 1, 0);
  played.Append(3, 4, 1);
  played.Append(4, 2, 2);
  struct Case {
    std::vector<double> elo, stdDev;
    int rounds;
    int score[3];
  } cases[] = {
      {{0, 50, -30}, {80, 0, 120}, 1, {0, 1, 2}},
      {{0, 50, -30}, {80, 10, 120}, 2, {-1, 1, 3}},
      {{10, 0, -20, 40, 5}, {30, 60, 0, 90, 25}, 2, {0, 1, 2}},
      {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 3, {0, 1, 2}},
      {{0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}, 1, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "case " << &c - cases << ": " << c.elo.size()
                 << " players, " << c.rounds << " round(s)");
    CResultSet rs;
    for (unsigned g = 0; g < played.GetGames(); g++)
      if (played.GetWhite(g) < c.elo.size() &&
          played.GetBlack(g) < c.elo.size())
        rs.Append(played.GetWhite(g), played.GetBlack(g), played.GetResult(g));
    const int simulations = 1500;
    const Reference ref = RunReference(model, c.elo, c.stdDev, c.rounds,
                                       c.score, rs, simulations, 31);
    CTournamentSimulation simulation(model, c.elo, c.stdDev, c.rounds, c.score);
    Simulate(simulation, rs, simulations, 31);
    const int n = int(c.elo.size());
    for (int p = 0; p < n; p++) {
      EXPECT_EQ(double(ref.sum[p]), simulation.GetSumOfPoints(p))
          << n << " " << p;
      EXPECT_EQ(double(ref.sum2[p]), simulation.GetSumOfSquares(p))
          << n << " " << p;
      EXPECT_EQ(ref.rankSum[p], simulation.GetRankSum(p)) << n << " " << p;
      EXPECT_EQ(ref.ranking[p], simulation.GetRanked(p)) << n << " " << p;
      for (int r = 0; r < n; r++)
        EXPECT_EQ(ref.rankCount[n * p + r], simulation.GetRankCount(p, r));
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
