// The joint posterior against a plain enumeration of every assignment
// written out here, and the count of assignments that guards it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "distribution/CDistributionCollection.h"
#include "distribution/CJointBayesian.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"

namespace {

const double Kappa = std::log(10.0) / 400;

double ResultProbability(double delta, unsigned result, double advantage,
                         double draw) {
  const double win = 1 / (1 + std::exp(Kappa * (draw - advantage - delta)));
  const double loss = 1 / (1 + std::exp(Kappa * (draw + advantage + delta)));
  return result == 2 ? win : result == 0 ? loss : 1 - win - loss;
}

// Marginals by visiting every index tuple of the grid and keeping those
// whose sum is players * size / 2; weights from summed logarithms, taken
// relative to the largest, so that many games do not underflow.
std::vector<std::vector<double>> BruteForce(const CResultSet& rs, int size,
                                            double min, double max,
                                            double advantage, double draw) {
  const int players = int(rs.GetPlayers());
  const int target = players * size / 2;
  const double w = (max - min) / size;
  std::vector<std::vector<int>> tuples;
  std::vector<double> logWeight;
  std::vector<int> index(players, 0);
  for (;;) {
    int sum = 0;
    for (int v : index) sum += v;
    if (sum == target) {
      double l = 0;
      for (unsigned g = 0; g < rs.GetGames(); g++) {
        const double delta =
            (index[rs.GetWhite(g)] - index[rs.GetBlack(g)]) * w;
        l += std::log(
            ResultProbability(delta, rs.GetResult(g), advantage, draw));
      }
      tuples.push_back(index);
      logWeight.push_back(l);
    }
    int k = 0;
    while (k < players && ++index[k] == size) index[k++] = 0;
    if (k == players) break;
  }
  double largest = -std::numeric_limits<double>::infinity();
  for (double l : logWeight) largest = std::max(largest, l);
  std::vector<std::vector<double>> marginal(players,
                                            std::vector<double>(size, 0.0));
  double total = 0;
  for (std::size_t t = 0; t < tuples.size(); t++) {
    const double x = std::exp(logWeight[t] - largest);
    total += x;
    for (int i = 0; i < players; i++) marginal[i][tuples[t][i]] += x;
  }
  for (auto& m : marginal)
    for (double& p : m) p /= total;
  return marginal;
}

// Runs the joint posterior of the games with the model's default
// advantage and draw Elo.
struct CJointRun {
  CCondensedResults crs;
  CBradleyTerry model;
  CDistributionCollection collection;
  CJointRun(const CResultSet& rs, int size, double min, double max,
            const std::vector<double>& ratings = {})
      : crs(rs), model(crs), collection(int(rs.GetPlayers()), size, min, max) {
    if (!ratings.empty()) model.velo = ratings;
    CJointBayesian joint(rs, collection, model);
    joint.RunComputation();
  }
  const std::vector<double>& Marginal(int i) {
    return collection.GetDistribution(i).vProbability;
  }
};

void ExpectMatchesBruteForce(const CResultSet& rs, int size, double min,
                             double max,
                             const std::vector<double>& ratings = {}) {
  CJointRun run(rs, size, min, max, ratings);
  const auto expected = BruteForce(rs, size, min, max, 32.8, 97.3);
  for (int i = 0; i < int(rs.GetPlayers()); i++)
    for (int j = 0; j < size; j++)
      EXPECT_NEAR(expected[i][j], run.Marginal(i)[j], 1e-12)
          << "player " << i << " point " << j;
}

CResultSet RandomGames(unsigned seed, int players, int games) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, players - 1), result(0, 2);
  CResultSet rs;
  for (int g = 0; g < games; g++) {
    int w = pick(gen), b = pick(gen);
    while (b == w) b = pick(gen);
    rs.Append(w, b, unsigned(result(gen)));
  }
  rs.Append(unsigned(players - 1), unsigned(players - 1), 1);
  return rs;
}

TEST(JointBayesian, MatchesEveryAssignment) {
  ExpectMatchesBruteForce(RandomGames(1, 3, 12), 9, -400, 400);
  ExpectMatchesBruteForce(RandomGames(2, 4, 20), 7, -900, 500);
  // An odd number of players and points: the target sum is rounded down.
  ExpectMatchesBruteForce(RandomGames(3, 5, 25), 5, -300, 300);
}

// The model's ratings only tell where the likely assignments are; far off
// or undefined, they must not change the result.
TEST(JointBayesian, AnyRatingsGiveTheSameMarginals) {
  const CResultSet rs = RandomGames(7, 3, 400);
  for (const std::vector<double>& ratings :
       {std::vector<double>{5000, -5000, 17},
        {NAN, 0, 0},
        {-1e300, 0, 1e300},
        {40, -10, -30}})
    ExpectMatchesBruteForce(rs, 15, -350, 350, ratings);
}

// Thousands of games make the product of their probabilities far smaller
// than the smallest double; the marginals must still come out.
TEST(JointBayesian, ManyGamesDoNotUnderflow) {
  CResultSet rs = RandomGames(4, 3, 3000);
  ExpectMatchesBruteForce(rs, 21, -200, 200);
  CJointRun run(rs, 21, -200, 200);
  double sum = 0;
  for (double p : run.Marginal(0)) sum += p;
  EXPECT_NEAR(1, sum, 1e-12);
}

TEST(JointBayesian, SinglePlayerStandsInTheMiddle) {
  CResultSet rs;
  rs.Append(0, 0, 2);
  CJointRun run(rs, 7, -100, 100);
  for (int j = 0; j < 7; j++) EXPECT_EQ(j == 3 ? 1.0 : 0.0, run.Marginal(0)[j]);
}

TEST(JointBayesian, TwoPlayersMirrorEachOther) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  rs.Append(0, 1, 2);
  const int n = 11;
  CJointRun run(rs, n, -500, 500);
  EXPECT_EQ(0.0, run.Marginal(0)[0]);
  EXPECT_EQ(0.0, run.Marginal(1)[0]);
  for (int j = 1; j < n; j++)
    EXPECT_DOUBLE_EQ(run.Marginal(0)[j], run.Marginal(1)[n - j]) << j;
}

TEST(JointBayesian, WithoutGamesAssignmentsAreCounted) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.RemoveGame(0);
  CJointRun two(rs, 6, -100, 100);
  for (int j = 1; j < 6; j++) EXPECT_DOUBLE_EQ(0.2, two.Marginal(0)[j]);

  rs.Append(2, 2, 1);
  rs.RemoveGame(0);
  CJointRun three(rs, 6, -100, 100);
  // Triples of 0..5 summing to 9: 25 of them; player 0 is at 4 in 6 of
  // them (the others 5+0 ... 0+5), at 3 in 5, at 0 in 2 (5+4, 4+5).
  EXPECT_DOUBLE_EQ(6.0 / 25, three.Marginal(0)[4]);
  EXPECT_DOUBLE_EQ(5.0 / 25, three.Marginal(0)[3]);
  EXPECT_DOUBLE_EQ(2.0 / 25, three.Marginal(0)[0]);
  EXPECT_DOUBLE_EQ(6.0 / 25, three.Marginal(2)[4]);
}

TEST(JointBayesian, NoAdmissibleAssignmentLeavesZeros) {
  CResultSet rs;
  rs.Append(0, 1, 1);
  CJointRun run(rs, 1, -100, 100);
  EXPECT_EQ(0.0, run.Marginal(0)[0]);
  EXPECT_EQ(0.0, run.Marginal(1)[0]);
}

TEST(JointBayesian, CountsAssignments) {
  // Against a count of every index tuple.
  for (int players = 1; players <= 5; players++)
    for (int size = 1; size <= 6; size++) {
      long long count = 0;
      std::vector<int> index(players, 0);
      for (;;) {
        int sum = 0;
        for (int v : index) sum += v;
        count += sum == players * size / 2;
        int k = 0;
        while (k < players && ++index[k] == size) index[k++] = 0;
        if (k == players) break;
      }
      EXPECT_EQ(double(count), CJointBayesian::CountAssignments(players, size))
          << players << " players, " << size << " points";
    }
  EXPECT_EQ(1, CJointBayesian::CountAssignments(0, 1001));
  EXPECT_EQ(1000, CJointBayesian::CountAssignments(2, 1001));
  EXPECT_EQ(1, CJointBayesian::CountAssignments(100000, 2));
  EXPECT_EQ(0, CJointBayesian::CountAssignments(3, 0));
  const double three = CJointBayesian::CountAssignments(3, 1001);
  EXPECT_NEAR(0.75 * 1001 * 1001, three, 0.01 * three);
  EXPECT_EQ(std::numeric_limits<double>::infinity(),
            CJointBayesian::CountAssignments(50, 1001));
}

TEST(JointBayesian, WorkGrowsWithPlayersAndGames) {
  CResultSet few = RandomGames(5, 3, 10), many = RandomGames(5, 3, 10000);
  EXPECT_LT(CJointBayesian::EstimateWork(few, 1001),
            CJointBayesian::EstimateWork(many, 1001));
  EXPECT_EQ(std::numeric_limits<double>::infinity(),
            CJointBayesian::EstimateWork(RandomGames(6, 30, 100), 1001));
  CResultSet crowd;
  crowd.Append(20000, 0, 1);  // too deep a recursion, even on 2 points
  EXPECT_EQ(std::numeric_limits<double>::infinity(),
            CJointBayesian::EstimateWork(crowd, 2));
}

}  // namespace
