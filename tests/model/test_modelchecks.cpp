// The checks of a model against its games: result intervals, draw-rate
// groups, a pair's own record and fit, the prior preview.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/FitConstants.h"
#include "model/ModelChecks.h"
#include "results/CResultSet.h"

namespace {

// Ratings held fixed; the model only supplies the probabilities.
struct CChecksFixture {
  CResultSet rs;
  std::vector<double> elo = {300, 100, 0, -200};
};

// Rating differences +200 (a win and a loss), +100 (a draw) and -300 (a
// draw); the games exactly 500 apart are left out.
TEST(ModelChecks, ResultIntervalsCountAndPredict) {
  CChecksFixture f;
  f.rs.Append(0, 1, 2);  // +200
  f.rs.Append(0, 1, 0);  // +200
  f.rs.Append(1, 2, 1);  // +100
  f.rs.Append(3, 1, 1);  // -300
  f.rs.Append(3, 0, 2);  // -500: outside
  f.rs.Append(0, 3, 2);  // +500: outside
  CCondensedResults crs(f.rs);
  CBradleyTerry model(crs);
  model.velo = f.elo;

  // Four intervals of 250 over (-500, 500): [-500,-250), [-250,0), [0,250),
  // [250,500).
  const std::vector<CResultInterval> v =
      ResultIntervals(f.rs, model, 4, 500, 0.9);
  ASSERT_EQ(2u, v.size());
  const CResultInterval& low = v[0];
  EXPECT_EQ(1u, low.Games);
  EXPECT_EQ(-300, low.MeanDelta);
  EXPECT_EQ(1, low.DrawRate);
  EXPECT_EQ(0, low.LossRate);
  EXPECT_EQ(0, low.LossLow);
  EXPECT_EQ(0, low.WinHigh);
  EXPECT_DOUBLE_EQ(model.DrawProbability(-300), low.PredictedDraw);

  const CResultInterval& high = v[1];
  EXPECT_EQ(3u, high.Games);
  EXPECT_DOUBLE_EQ(500.0 / 3, high.MeanDelta);
  EXPECT_DOUBLE_EQ(1.0 / 3, high.WinRate);
  EXPECT_DOUBLE_EQ(1.0 / 3, high.DrawRate);
  EXPECT_DOUBLE_EQ(1.0 / 3, high.LossRate);
  EXPECT_DOUBLE_EQ(0.5, high.Score);
  const double predictedWin =
      (2 * model.WinProbability(200) + model.WinProbability(100)) / 3;
  const double predictedDraw =
      (2 * model.DrawProbability(200) + model.DrawProbability(100)) / 3;
  EXPECT_DOUBLE_EQ(predictedWin, high.PredictedWin);
  EXPECT_DOUBLE_EQ(predictedDraw, high.PredictedDraw);
  EXPECT_DOUBLE_EQ(predictedWin + predictedDraw / 2, high.PredictedScore);
  EXPECT_NEAR(1, high.PredictedWin + high.PredictedDraw + high.PredictedLoss,
              1e-15);
  EXPECT_DOUBLE_EQ(
      (2 * CBradleyTerry::Probability(-(200 + model.eloAdvantage)) +
       CBradleyTerry::Probability(-(100 + model.eloAdvantage))) /
          3,
      high.Logistic);
  const double e = NormInv(0.9) * std::sqrt(1.0 / 3 * 2.0 / 3 / 3);
  EXPECT_DOUBLE_EQ(1.0 / 3 - e, high.WinLow);
  EXPECT_DOUBLE_EQ(1.0 / 3 + e, high.DrawHigh);

  // Shares of each sum over the intervals add up to 1; only the high
  // interval has wins and losses.
  EXPECT_DOUBLE_EQ(1, high.WinLossShare);
  EXPECT_EQ(0, low.WinLossShare);
  EXPECT_DOUBLE_EQ(1, low.DrawShare + high.DrawShare);
  EXPECT_DOUBLE_EQ(1, low.DrawSquareShare + high.DrawSquareShare);
  EXPECT_DOUBLE_EQ(3, low.DrawShare / high.DrawShare);

  EXPECT_TRUE(ResultIntervals(f.rs, model, 0, 500, 0.9).empty());
  // Without draws anywhere the draw shares are 0, not 0 times infinity.
  CResultSet decisive;
  decisive.Append(0, 1, 2);
  CCondensedResults crs2(decisive);
  CBradleyTerry model2(crs2);
  model2.velo = {0, 0};
  const std::vector<CResultInterval> d =
      ResultIntervals(decisive, model2, 3, 500, 0.95);
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ(0, d[0].DrawShare);
  EXPECT_EQ(0, d[0].DrawSquareShare);
  EXPECT_EQ(0, d[0].WinLossShare);
}

// Kept games are those less than d apart, grouped from the highest sum of
// ratings down; the last, weakest games that fill no group are left out.
TEST(ModelChecks, DrawRateGroups) {
  CChecksFixture f;
  for (int g = 0; g < 4; g++) f.rs.Append(0, 1, g == 0 ? 1 : 2);  // 400
  for (int g = 0; g < 4; g++) f.rs.Append(1, 2, g < 3 ? 1 : 0);   // 100
  f.rs.Append(2, 3, 1);                                           // -200
  f.rs.Append(0, 3, 1);  // 500 apart: not kept
  const CDrawRatePlot plot(f.rs, f.elo, 250);
  EXPECT_EQ(9u, plot.GetKeptGames());
  EXPECT_EQ(2u, plot.CountGroups(4));
  EXPECT_EQ(0u, plot.CountGroups(10));
  EXPECT_EQ(0u, plot.CountGroups(0));

  const std::vector<CDrawRateGroup> groups = plot.Groups(4, 101, 0.95);
  ASSERT_EQ(2u, groups.size());
  const struct {
    double mean;
    int draws;
  } expected[] = {{200, 1}, {50, 3}};
  for (size_t g = 0; g < 2; g++) {
    SCOPED_TRACE(g);
    EXPECT_DOUBLE_EQ(expected[g].mean, groups[g].MeanRating);
    EXPECT_EQ(expected[g].draws, groups[g].Draws);
    EXPECT_EQ(4, groups[g].Games);
    EXPECT_DOUBLE_EQ(expected[g].draws / 4.0, groups[g].DrawRate);
    CCDistribution posterior(101, 0.0, 1.0);
    posterior.SetBinomialPosterior(expected[g].draws, 4);
    EXPECT_EQ(posterior.GetLowerValue(0.95), groups[g].Lower);
    EXPECT_EQ(posterior.GetUpperValue(0.95), groups[g].Upper);
    EXPECT_LT(groups[g].Lower, groups[g].DrawRate);
    EXPECT_GT(groups[g].Upper, groups[g].DrawRate);
  }
  EXPECT_TRUE(plot.Groups(10, 101, 0.95).empty());
  EXPECT_TRUE(CDrawRatePlot(f.rs, f.elo, 0).Groups(1, 11, 0.95).empty());
}

// With only the two players, their share of the prior is all of it: their
// own fit is the fit of the whole set.
TEST(ModelChecks, PairStatisticsOfTwoPlayersIsTheWholeFit) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(0, 1, 1);
  rs.Append(1, 0, 0);
  rs.Append(1, 0, 1);
  rs.Append(1, 0, 2);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry model(crs);
  model.eloAdvantage = 20;
  model.eloDraw = 110;
  model.MinorizationMaximization(0, 0, FitTolerance);

  const CPairStatistics p01 = PairStatistics(rs, crs, model, 0, 1);
  EXPECT_EQ(5u, p01.Games);
  // Seen from 0: as White a win and a draw; as Black a win, a draw, a loss.
  EXPECT_EQ(1, p01.Counts.w_ij);
  EXPECT_EQ(1, p01.Counts.d_ij);
  EXPECT_EQ(0, p01.Counts.l_ij);
  EXPECT_EQ(1, p01.Counts.w_ji);
  EXPECT_EQ(1, p01.Counts.d_ji);
  EXPECT_EQ(1, p01.Counts.l_ji);
  ASSERT_TRUE(p01.fFitted);
  EXPECT_NEAR(model.velo[0] - model.velo[1], p01.OwnDifference, 1e-6);

  // Seen from the other side, the counts swap colours and the difference
  // its sign (up to the fit's tolerance).
  const CPairStatistics p10 = PairStatistics(rs, crs, model, 1, 0);
  EXPECT_EQ(p01.Counts.w_ij, p10.Counts.w_ji);
  EXPECT_EQ(p01.Counts.l_ji, p10.Counts.l_ij);
  EXPECT_EQ(p01.Counts.d_ji, p10.Counts.d_ij);
  EXPECT_NEAR(-p01.OwnDifference, p10.OwnDifference, 1e-3);
}

TEST(ModelChecks, PairStatisticsOfPlayersWhoNeverMet) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 2, 1);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry model(crs);
  for (int j : {2, 7, -1}) {
    const CPairStatistics p = PairStatistics(rs, crs, model, 0, j);
    EXPECT_EQ(0u, p.Games) << j;
    EXPECT_FALSE(p.fFitted) << j;
  }
}

// A stronger prior pulls the differences towards 0; more wins push them up.
TEST(ModelChecks, PriorPreview) {
  const std::vector<double> weak = PriorPreview(1, 32.8, 97.3);
  const std::vector<double> strong = PriorPreview(4, 32.8, 97.3);
  ASSERT_EQ(5u, weak.size());
  ASSERT_EQ(5u, strong.size());
  for (size_t k = 0; k < 5; k++) {
    SCOPED_TRACE(k);
    EXPECT_GT(strong[k], 0);
    EXPECT_GT(weak[k], strong[k]);
    if (k > 0) {
      EXPECT_GT(weak[k], weak[k - 1]);
    }
  }
  // One win with White and no virtual draws: the loser never scored.
  EXPECT_TRUE(std::isinf(PriorPreview(0, 32.8, 97.3)[0]));
}

// The shares against sums over the games of the model's formula, the
// score's variance taken from its three outcomes.
TEST(ModelChecks, ResultSharesSumTheModelOverTheGames) {
  CChecksFixture f;
  const unsigned games[][3] = {{0, 1, 2}, {1, 0, 1}, {2, 3, 1},
                               {3, 2, 0}, {0, 3, 1}, {1, 1, 1}};
  for (const auto& g : games) f.rs.Append(g[0], g[1], g[2]);
  CCondensedResults crs(f.rs);
  CBradleyTerry model(crs);
  model.velo = f.elo;
  model.eloAdvantage = 50;
  model.eloDraw = 200;

  double draws = 0, score = 0, drawVariance = 0, scoreVariance = 0;
  for (const auto& g : games) {
    const double delta = f.elo[g[0]] - f.elo[g[1]];
    const double pw = 1 / (1 + std::pow(10, (200 - 50 - delta) / 400));
    const double pl = 1 / (1 + std::pow(10, (200 + 50 + delta) / 400));
    const double pd = 1 - pw - pl;
    const double e = pw + pd / 2;
    draws += pd;
    score += e;
    drawVariance += pd * (1 - pd);
    scoreVariance +=
        pw * (1 - e) * (1 - e) + pd * (0.5 - e) * (0.5 - e) + pl * e * e;
  }
  const CResultShares shares = ResultShares(f.rs, model);
  EXPECT_EQ(6u, shares.Games);
  EXPECT_DOUBLE_EQ(4.0 / 6, shares.Draws.Observed);
  EXPECT_DOUBLE_EQ(3.0 / 6, shares.WhiteScore.Observed);
  EXPECT_NEAR(draws / 6, shares.Draws.Expected, 1e-12);
  EXPECT_NEAR(score / 6, shares.WhiteScore.Expected, 1e-12);
  EXPECT_NEAR(std::sqrt(drawVariance) / 6, shares.Draws.StandardError, 1e-12);
  EXPECT_NEAR(std::sqrt(scoreVariance) / 6, shares.WhiteScore.StandardError,
              1e-12);

  const CResultShares none = ResultShares(CResultSet(), model);
  EXPECT_EQ(0u, none.Games);
}

// Both gaps are needed: beyond three standard errors and beyond five points.
TEST(ModelChecks, ShareImplausibleNeedsBothGaps) {
  const struct {
    CResultShare share;
    bool fImplausible;
  } cases[] = {
      {{0.75, 0.27, 0.01}, true},    // far on both counts
      {{0.27, 0.75, 0.01}, true},    // either direction
      {{0.75, 0.27, 0.17}, false},   // within three standard errors
      {{0.31, 0.27, 0.001}, false},  // significant but small
      {{0.20, 0.00, 0.0}, true},     // a result the model rules out
      {{0.50, 0.50, 0.0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.fImplausible, IsShareImplausible(c.share))
        << c.share.Observed << " " << c.share.Expected;
}

}  // namespace
