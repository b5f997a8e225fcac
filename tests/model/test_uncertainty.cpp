#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"
#include "support/RandomTournament.h"

namespace {

const double Kappa = std::log(10.0) / 400;

// Log-likelihood from the condensed counts, written independently of the
// model with natural exponentials.
double LogLikelihood(const CCondensedResults& crs, const std::vector<double>& r,
                     double advantage, double draw) {
  double sum = 0;
  for (int i = 0; i < crs.GetPlayers(); i++)
    for (int k = 0; k < crs.GetOpponents(i); k++) {
      const CCondensedResult& e = crs.GetResult(i, k);
      const double delta = r[i] - r[e.Opponent];
      const double w = 1 / (1 + std::exp(Kappa * (draw - advantage - delta)));
      const double l = 1 / (1 + std::exp(Kappa * (draw + advantage + delta)));
      sum += e.w_ij * std::log(w) + e.l_ij * std::log(l) +
             e.d_ij * std::log(1 - w - l);
    }
  return sum;
}

// Information matrix (minus the Hessian) by central differences.
std::vector<std::vector<double>> Information(const CBradleyTerry& bt,
                                             const CCondensedResults& crs) {
  const int n = bt.GetPlayers();
  const double h = 1;
  auto L = [&](int i, double di, int j, double dj) {
    std::vector<double> r = bt.velo;
    r[i] += di;
    r[j] += dj;
    return LogLikelihood(crs, r, bt.eloAdvantage, bt.eloDraw);
  };
  std::vector<std::vector<double>> info(n, std::vector<double>(n));
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      info[i][j] =
          -(L(i, h, j, h) - L(i, h, j, -h) - L(i, -h, j, h) + L(i, -h, j, -h)) /
          (4 * h * h);
  return info;
}

// Random pairings; the lower-numbered player of a game wins more often, so
// that the ratings spread.
CResultSet Tournament(unsigned seed, int players, int games) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> result(0, 2);
  return RandomPairings(gen, players, unsigned(games), [&](int w, int b) {
    return w < b && result(gen) ? 2u : unsigned(result(gen));
  });
}

}  // namespace

TEST(Uncertainty, VarianceIsTheInverseCurvature) {
  CResultSet rs = Tournament(3, 8, 150);
  rs.Append(9, 9, 1);  // player 8 has no games, player 9 only himself
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(1, 1, 1e-5);
  std::vector<double> variance(bt.GetPlayers());
  bt.GetVariance(variance.data());
  EXPECT_EQ(-INFINITY, variance[8]);
  const std::vector<std::vector<double>> info = Information(bt, crs);
  for (int i = 0; i < 8; i++)
    EXPECT_NEAR(1 / info[i][i], variance[i], 1e-4 * variance[i]) << i;
}

TEST(Uncertainty, OnePlayer) {
  CResultSet rs;
  rs.Append(0, 0, 2);
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  bt.ComputeCovariance();
  ASSERT_EQ(1, bt.mCovariance.GetRows());
  ASSERT_EQ(1, bt.mCovariance.GetColumns());
  EXPECT_EQ(0, bt.mCovariance.Element(0, 0));
  bt.ComputeLikelihoodOfSuperiority();
  EXPECT_EQ(0, bt.mLOS.Element(0, 0));
}

TEST(Uncertainty, TwoPlayers) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  rs.Append(0, 1, 2);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);
  std::vector<double> variance(2);
  bt.GetVariance(variance.data());
  bt.ComputeCovariance();
  const CMatrix& c = bt.mCovariance;
  // With two players the covariance is a quarter of the variance of the
  // difference, and the variance from the diagonal is that of the difference.
  EXPECT_NEAR(variance[0] / 4, c.Element(0, 0), 1e-9 * variance[0]);
  EXPECT_DOUBLE_EQ(c.Element(0, 0), c.Element(1, 1));
  EXPECT_DOUBLE_EQ(-c.Element(0, 0), c.Element(0, 1));
  EXPECT_DOUBLE_EQ(-c.Element(0, 0), c.Element(1, 0));
  bt.ComputeLikelihoodOfSuperiority();
  EXPECT_DOUBLE_EQ(1, bt.mLOS.Element(0, 1) + bt.mLOS.Element(1, 0));
  const double z = (bt.velo[0] - bt.velo[1]) / std::sqrt(4 * c.Element(0, 0));
  EXPECT_NEAR(0.5 * std::erfc(-z / std::sqrt(2.0)), bt.mLOS.Element(0, 1),
              1e-12);
  EXPECT_GT(bt.mLOS.Element(0, 1), 0.5);
}

// The covariance inverts the information matrix on the ratings' centred
// subspace: I C is the projection that removes the mean, rows sum to 0.
TEST(Uncertainty, CovarianceInvertsTheInformation) {
  for (int players : {3, 7, 23}) {
    CResultSet rs = Tournament(unsigned(players), players, 40 * players);
    CCondensedResults crs(rs);
    crs.AddPrior(2);
    CBradleyTerry bt(crs);
    bt.MinorizationMaximization(1, 1, 1e-5);
    bt.ComputeCovariance();
    const CMatrix& c = bt.mCovariance;
    ASSERT_EQ(players, c.GetRows());
    const std::vector<std::vector<double>> info = Information(bt, crs);
    double scale = 0;
    for (int i = 0; i < players; i++) scale = std::max(scale, c.Element(i, i));
    for (int i = 0; i < players; i++) {
      double row = 0;
      for (int j = 0; j < players; j++) {
        row += c.Element(i, j);
        EXPECT_EQ(c.Element(i, j), c.Element(i, j));  // no NaN
        double product = 0;
        for (int k = 0; k < players; k++)
          product += info[i][k] * c.Element(k, j);
        EXPECT_NEAR((i == j) - 1.0 / players, product, 1e-4) << i << " " << j;
      }
      EXPECT_NEAR(0, row, 1e-9 * scale);
    }
    bt.ComputeLikelihoodOfSuperiority();
    for (int i = 0; i < players; i++)
      for (int j = 0; j < players; j++)
        if (i != j) {
          EXPECT_NEAR(1, bt.mLOS.Element(i, j) + bt.mLOS.Element(j, i), 1e-12);
        }
  }
}

// Two pairs that never met: each pair's covariance is its own, the pairs'
// levels cannot be compared.
TEST(Uncertainty, DisconnectedGroupsAreTakenOneByOne) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  rs.Append(2, 3, 0);
  rs.Append(3, 2, 1);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);
  bt.ComputeCovariance();
  for (int i = 0; i < 4; i++) {
    const double v = bt.mCovariance.Element(i, i);
    EXPECT_TRUE(std::isfinite(v) && v > 0) << i;
    EXPECT_DOUBLE_EQ(-v, bt.mCovariance.Element(i, i ^ 1)) << i;
  }
  EXPECT_TRUE(std::isnan(bt.mCovariance.Element(0, 2)));
  bt.ComputeLikelihoodOfSuperiority();
  EXPECT_GT(bt.mLOS.Element(0, 1), 0.5);  // player 0 won and drew
  EXPECT_LT(bt.mLOS.Element(2, 3), 0.5);  // player 2 lost and drew
  EXPECT_DOUBLE_EQ(1, bt.mLOS.Element(0, 1) + bt.mLOS.Element(1, 0));
  EXPECT_TRUE(std::isnan(bt.mLOS.Element(1, 3)));
}

TEST(Uncertainty, ELOstatIntervals) {
  CResultSet rs;
  rs.Append(0, 1, 1);  // players 0 and 1 only drew
  rs.Append(1, 0, 1);
  rs.Append(2, 3, 2);  // player 2 only won
  rs.Append(3, 2, 0);
  rs.Append(4, 5, 2);  // player 4: a win, a draw and a loss
  rs.Append(5, 4, 1);
  rs.Append(4, 5, 0);
  rs.Append(7, 7, 1);  // player 6 has no games
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  std::vector<double> lower(8), upper(8);
  bt.ELOstatIntervals(lower.data(), upper.data());
  for (int i : {0, 1, 2, 3}) {
    EXPECT_EQ(0, lower[i]) << i;
    EXPECT_EQ(0, upper[i]) << i;
  }
  EXPECT_TRUE(std::isnan(lower[6]));
  EXPECT_TRUE(std::isnan(upper[6]));
  // Score 1/2 with deviation sqrt(1/2) / 3 of the mean score.
  const double p = 0.5 + 1.95996 * std::sqrt(0.5) / 3;
  EXPECT_NEAR(400 * std::log10(p / (1 - p)), upper[4], 1e-9);
  EXPECT_NEAR(upper[4], lower[4], 1e-9);
}

// A player without games leaves the others' covariance as it would be
// without him; his own variance is infinite, and he is compared with no one.
TEST(Uncertainty, PlayerWithoutGamesInTheCovariance) {
  CResultSet with, without;
  const unsigned tGame[][3] = {{0, 1, 2}, {1, 3, 1}, {3, 0, 0}, {4, 1, 2},
                               {0, 4, 1}, {3, 4, 2}, {4, 0, 0}, {1, 0, 1}};
  for (const auto& g : tGame) {
    with.Append(g[0], g[1], g[2]);
    without.Append(g[0] - (g[0] > 2), g[1] - (g[1] > 2), g[2]);
  }
  CCondensedResults crsWith(with), crsWithout(without);
  crsWith.AddPrior(2);
  crsWithout.AddPrior(2);
  CBradleyTerry a(crsWith), b(crsWithout);
  a.MinorizationMaximization(0, 0, 1e-5);
  b.MinorizationMaximization(0, 0, 1e-5);
  a.ComputeCovariance();
  b.ComputeCovariance();
  ASSERT_EQ(5, a.mCovariance.GetRows());
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      if (i == 2 || j == 2) {
        EXPECT_EQ(i == j ? INFINITY : 0.0, a.mCovariance.Element(i, j));
      } else {
        EXPECT_NEAR(b.mCovariance.Element(i - (i > 2), j - (j > 2)),
                    a.mCovariance.Element(i, j), 1e-9);
      }
    }
  // In no group, he is compared with no one (not an even chance).
  a.ComputeLikelihoodOfSuperiority();
  b.ComputeLikelihoodOfSuperiority();
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      const double x = a.mLOS.Element(i, j);
      if (i == j)
        EXPECT_EQ(0.0, x);
      else if (i == 2 || j == 2)
        EXPECT_TRUE(std::isnan(x)) << i << " " << j;
      else
        EXPECT_NEAR(b.mLOS.Element(i - (i > 2), j - (j > 2)), x, 1e-9);
    }
}
