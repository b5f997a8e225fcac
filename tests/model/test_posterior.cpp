// Posteriors of one rating, the draw Elo and the advantage, against
// log-likelihoods written out here from the condensed counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "distribution/CCDistribution.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"
#include "support/RandomTournament.h"

namespace {

const double Kappa = std::log(10.0) / 400;

// The three result probabilities of a game, with natural exponentials.
struct CProbabilities {
  double win, draw, loss;
  CProbabilities(double delta, double advantage, double drawElo) {
    win = 1 / (1 + std::exp(Kappa * (drawElo - advantage - delta)));
    loss = 1 / (1 + std::exp(Kappa * (drawElo + advantage + delta)));
    draw = 1 - win - loss;
  }
};

// Log-likelihood of the games of one player (owner == player) or, with
// player < 0, of all games counted once from White's entries.
double LogLikelihood(const CCondensedResults& crs, const std::vector<double>& r,
                     double advantage, double drawElo, int player = -1) {
  double sum = 0;
  for (int i = 0; i < crs.GetPlayers(); i++) {
    if (player >= 0 && i != player) continue;
    for (int k = 0; k < crs.GetOpponents(i); k++) {
      const CCondensedResult& e = crs.GetResult(i, k);
      const double delta = r[i] - r[e.Opponent];
      const CProbabilities white(delta, advantage, drawElo);
      sum += e.w_ij * std::log(white.win) + e.d_ij * std::log(white.draw) +
             e.l_ij * std::log(white.loss);
      if (player < 0) continue;
      const CProbabilities black(-delta, advantage, drawElo);
      sum += e.w_ji * std::log(black.win) + e.d_ji * std::log(black.draw) +
             e.l_ji * std::log(black.loss);
    }
  }
  return sum;
}

// Probabilities from log-weights, by the textbook route.
std::vector<double> Normalized(std::vector<double> logWeight) {
  double largest = logWeight[0];
  for (double v : logWeight) largest = std::max(largest, v);
  double sum = 0;
  for (double& v : logWeight) sum += v = std::exp(v - largest);
  for (double& v : logWeight) v /= sum;
  return logWeight;
}

CResultSet Tournament(unsigned seed, int players, int games) {
  return UniformTournament(seed, players, unsigned(games));
}

void ExpectSameBits(double a, double b) {
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << a << " " << b;
}

// A fitted model over a small tournament with the default prior; player 6
// has no games and player 5 has also played himself.
class PosteriorTest : public ::testing::Test {
 protected:
  PosteriorTest() : rs(Games()), crs(rs), bt(crs) {
    crs.AddPrior(2);
    bt.eloAdvantage = 41.5;
    bt.eloDraw = 120.25;
    bt.MinorizationMaximization(0, 0, 1e-5);
    bt.velo[6] = 17.125;  // no games: any rating will do
  }
  static CResultSet Games() {
    CResultSet rs = Tournament(11, 6, 60);
    rs.Append(5, 5, 1);
    rs.Append(6, 6, 2);                     // makes player 6 exist...
    rs.RemoveGame(int(rs.GetGames()) - 1);  // ...without a game
    return rs;
  }

  // Calls f and checks that the model's values are unchanged, bit for bit.
  template <class F>
  void ExpectUntouched(F f) {
    const std::vector<double> velo = bt.velo;
    const double advantage = bt.eloAdvantage, drawElo = bt.eloDraw;
    f();
    ASSERT_EQ(velo.size(), bt.velo.size());
    for (std::size_t i = 0; i < velo.size(); i++)
      ExpectSameBits(velo[i], bt.velo[i]);
    ExpectSameBits(advantage, bt.eloAdvantage);
    ExpectSameBits(drawElo, bt.eloDraw);
  }

  CResultSet rs;
  CCondensedResults crs;
  CBradleyTerry bt;
};

TEST_F(PosteriorTest, PlayerDistIsTheShiftedLikelihood) {
  const int n = bt.GetPlayers();
  for (int player : {0, 3, 5}) {
    CCDistribution dist(201, -800, 700);
    ExpectUntouched([&] { bt.GetPlayerDist(player, dist); });
    std::vector<double> logWeight(201);
    for (int k = 0; k < 201; k++) {
      const double x = -800 + 1500.0 / 201 * (k + 0.5);
      std::vector<double> r = bt.velo;
      for (int j = 0; j < n; j++)
        if (j != player) r[j] -= (x - bt.velo[player]) / (n - 1);
      r[player] = x;
      logWeight[k] = LogLikelihood(crs, r, bt.eloAdvantage, bt.eloDraw, player);
    }
    const std::vector<double> expected = Normalized(logWeight);
    for (int k = 0; k < 201; k++)
      EXPECT_NEAR(expected[k], dist.vProbability[k], 1e-12) << player << k;
    // The fitted rating is where the posterior peaks, up to a grid cell.
    EXPECT_NEAR(bt.velo[player], dist.GetMostLikelyValue(), 1500.0 / 201);
  }
}

TEST_F(PosteriorTest, ParameterDistsAreTheLikelihoodOfAllGames) {
  for (bool draw : {true, false}) {
    // A negative draw Elo would make the draw probability negative.
    CCDistribution dist(151, draw ? 0 : -300, 450);
    ExpectUntouched([&] {
      if (draw)
        bt.GetDrawEloDist(dist);
      else
        bt.GetAdvantageDist(dist);
    });
    std::vector<double> logWeight(151);
    for (int k = 0; k < 151; k++) {
      const double x = dist.IndexToValue(k);
      logWeight[k] = LogLikelihood(crs, bt.velo, draw ? bt.eloAdvantage : x,
                                   draw ? x : bt.eloDraw);
    }
    const std::vector<double> expected = Normalized(logWeight);
    for (int k = 0; k < 151; k++)
      EXPECT_NEAR(expected[k], dist.vProbability[k], 1e-12) << draw << k;
  }
}

void ExpectSameBitsAsEveryPoint(const CCondensedResults& crs,
                                const CBradleyTerry& bt, int minZeros) {
  CBradleyTerry scratch(crs);
  const int n = bt.GetPlayers();
  for (int which = 0; which < 4; which++) {
    CCDistribution dist(1001, which == 3 ? 0 : -4500, 4500);
    CCDistribution full(1001, which == 3 ? 0 : -4500, 4500);
    scratch.velo = bt.velo;
    scratch.eloAdvantage = bt.eloAdvantage;
    scratch.eloDraw = bt.eloDraw;
    const int player = which == 0 ? n / 4 : n - 1;
    for (int k = 0; k < 1001; k++) {
      const double x = full.IndexToValue(k);
      if (which < 2) {
        for (int j = 0; j < n; j++)
          scratch.velo[j] = bt.velo[j] - (x - bt.velo[player]) / (n - 1);
        scratch.velo[player] = x;
        full.vProbability[k] = scratch.LogLikelihood(player);
      } else {
        (which == 2 ? scratch.eloAdvantage : scratch.eloDraw) = x;
        full.vProbability[k] = scratch.LogLikelihood();
      }
    }
    full.LogNormalize();
    if (which < 2) bt.GetPlayerDist(player, dist);
    if (which == 2) bt.GetAdvantageDist(dist);
    if (which == 3) bt.GetDrawEloDist(dist);
    int zeros = 0, differing = 0;
    for (int k = 0; k < 1001; k++) {
      const double a = full.vProbability[k], b = dist.vProbability[k];
      if (std::memcmp(&a, &b, sizeof a) != 0 && differing++ == 0)
        ADD_FAILURE() << "which " << which << ", point " << k << ": " << a
                      << " instead of " << b;
      zeros += b == 0;
    }
    EXPECT_EQ(0, differing) << which;
    EXPECT_GE(zeros, minZeros) << which;  // the tails are long
  }
}

// The log-likelihood at every point, by the model's own LogLikelihood, then
// LogNormalize: the posteriors must give exactly these probabilities,
// whichever points they skip as too unlikely to weigh anything. With a low
// draw Elo, far out in the tails the draw probability (one minus the two
// wins) rounds to 0 at some points and not at their neighbours: such a
// point is no sign that the tail is over.
TEST(Posterior, SameBitsAsEvaluatingEveryPoint) {
  struct {
    unsigned seed;
    int players, games;
    double drawElo;
  } cases[] = {{5, 12, 3000, 97.3}, {1, 2, 10, 40}, {3, 4, 30, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drawElo);
    CResultSet rs = Tournament(c.seed, c.players, c.games);
    CCondensedResults crs(rs);
    crs.AddPrior(2);
    CBradleyTerry bt(crs);
    bt.eloDraw = c.drawElo;
    bt.MinorizationMaximization(0, 0, 1e-5);
    bt.velo[c.players / 4] += 250;  // off its peak: the walk must climb first
    ExpectSameBitsAsEveryPoint(crs, bt, c.games > 1000 ? 500 : 0);
  }
}

TEST_F(PosteriorTest, WithoutInformationTheDistributionIsUniform) {
  CCDistribution dist(50, -4500, 4500);
  bt.GetPlayerDist(6, dist);  // a player without games
  for (double p : dist.vProbability) EXPECT_DOUBLE_EQ(1.0 / 50, p);

  CResultSet empty;
  empty.Append(0, 1, 2);
  empty.RemoveGame(0);  // two players, no games
  CCondensedResults none(empty);
  none.AddPrior(2);
  CBradleyTerry model(none);
  for (int which = 0; which < 3; which++) {
    dist.Reset();
    if (which == 0) model.GetPlayerDist(1, dist);
    if (which == 1) model.GetDrawEloDist(dist);
    if (which == 2) model.GetAdvantageDist(dist);
    for (double p : dist.vProbability) EXPECT_DOUBLE_EQ(1.0 / 50, p) << which;
  }
}

TEST_F(PosteriorTest, OnePointGridHoldsEverything) {
  CCDistribution dist(1, -100, 100);
  bt.GetPlayerDist(2, dist);
  EXPECT_EQ(1.0, dist.vProbability[0]);
  bt.GetDrawEloDist(dist);
  EXPECT_EQ(1.0, dist.vProbability[0]);
}

// A lone player against himself: nothing to shift, and every rating gives
// a difference of 0, so the posterior is uniform.
TEST(Posterior, SinglePlayerMovesAlone) {
  CResultSet rs;
  rs.Append(0, 0, 2);
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  CCDistribution dist(9, -90, 90);
  bt.GetPlayerDist(0, dist);
  for (double p : dist.vProbability) EXPECT_DOUBLE_EQ(1.0 / 9, p);
  EXPECT_EQ(0.0, bt.velo[0]);
}

TEST(Posterior, DrawsOnlyPushTheDrawEloUp) {
  CResultSet rs;
  for (int g = 0; g < 6; g++) rs.Append(g % 2, 1 - g % 2, 1);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  CCDistribution dist(100, 0, 4500);
  bt.GetDrawEloDist(dist);
  for (int k = 1; k < 100; k++)
    EXPECT_GE(dist.vProbability[k], dist.vProbability[k - 1]) << k;
  EXPECT_GT(dist.vProbability[99], dist.vProbability[0]);
}

}  // namespace
