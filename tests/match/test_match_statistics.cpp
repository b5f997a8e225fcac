#include <gtest/gtest.h>

#include <cmath>

#include "match/MatchCounts.h"
#include "match/MatchStatistics.h"

namespace {

const double z95 = 1.959963984540054;  // the normal quantile of 0.975

TEST(MatchStatistics, NormalQuantileAndEloOfScore) {
  EXPECT_NEAR(NormalQuantile(0.975), z95, 1e-15);
  EXPECT_NEAR(NormalQuantile(0.5), 0, 1e-15);
  EXPECT_NEAR(NormalQuantile(0.995), 2.5758293035489004, 1e-14);
  EXPECT_NEAR(NormalCdf(NormalQuantile(1e-10)), 1e-10, 1e-22);
  // Elo(2/3) = -400 log10(1/2) = 400 log10 2; Elo(1/2) = 0; Elo(0.9) =
  // -400 log10(1/9).
  EXPECT_NEAR(EloOfScore(2.0 / 3), 400 * std::log10(2.0), 1e-12);
  EXPECT_FALSE(std::signbit(EloOfScore(0.5)));  // 0, not -0
  EXPECT_NEAR(EloOfScore(0.9), 381.69700377573, 1e-7);
  EXPECT_NEAR(EloOfScore(0.1), -381.69700377573, 1e-7);
  for (double x : {0.0, 1.0, -0.1, 1.1}) EXPECT_TRUE(std::isnan(EloOfScore(x)));
}

// 6 wins, 2 losses, 4 draws: s = 8/12 = 2/3; v = 6/12 (1/3)^2 + 2/12
// (2/3)^2 + 4/12 (1/6)^2 = 15/108; se = sqrt(15/108 / 12) = 0.1075829;
// the interval Elo(2/3 -+ 1.96 se) = Elo(0.455806) .. Elo(0.877527);
// nElo = (1/6) / sqrt(15/108) * 800 / ln 10.
TEST(MatchStatistics, GamesWorkedByHand) {
  const CScoreFigures f =
      ComputeScoreFigures(GameOutcomeCounts(TrinomialCounts(6, 2, 4)), z95);
  EXPECT_EQ(f.n, 12);
  EXPECT_NEAR(f.score, 2.0 / 3, 1e-15);
  EXPECT_NEAR(f.variance, 15.0 / 108, 1e-15);
  EXPECT_NEAR(f.error, std::sqrt(15.0 / 108 / 12), 1e-15);
  EXPECT_NEAR(f.elo, 120.41199826559, 1e-9);
  EXPECT_NEAR(f.eloLow, -30.78800357563, 1e-9);
  EXPECT_NEAR(f.eloHigh, 342.08517337001, 1e-9);
  EXPECT_NEAR(f.eloError, (342.08517337001 + 30.78800357563) / 2, 1e-9);
  EXPECT_NEAR(f.nelo, 155.37791740620, 1e-9);
  EXPECT_NEAR(f.neloError, 196.57657604389, 1e-9);
  EXPECT_NEAR(f.los, 0.93933237482, 1e-10);  // Phi((1/6) / se)
}

// Pairs LL 0, LD 1, WL+DD 2, WD 3, WW 1: s = (1/4 + 1 + 9/4 + 1) / 7 =
// 9/14; v = (1 (1/4 - 9/14)^2 + 2 (1/2 - 9/14)^2 + 3 (3/4 - 9/14)^2 + 1 (1
// - 9/14)^2) / 7 = 5/98; sigma = sqrt(2 v).
TEST(MatchStatistics, PairsWorkedByHand) {
  const CScoreFigures f =
      ComputeScoreFigures(PairOutcomeCounts(PentanomialCounts({0, 1, 2, 3, 1})),
                          z95);
  EXPECT_EQ(f.n, 7);
  EXPECT_NEAR(f.score, 9.0 / 14, 1e-15);
  EXPECT_NEAR(f.variance, 5.0 / 98, 1e-15);
  EXPECT_NEAR(f.elo, 102.10900204132, 1e-9);
  EXPECT_NEAR(f.eloLow, -17.01833745010, 1e-9);
  EXPECT_NEAR(f.eloHigh, 252.10268012690, 1e-9);
  EXPECT_NEAR(f.nelo,
              (9.0 / 14 - 0.5) / std::sqrt(10.0 / 98) * 800 / std::log(10.0),
              1e-10);
  EXPECT_NEAR(f.nelo, 155.37791740620, 1e-9);
  EXPECT_NEAR(f.neloError, 181.99454524590, 1e-9);
  EXPECT_NEAR(f.los, 0.95286784658, 1e-10);
}

// Each undefined figure is NaN, the others stay defined.
TEST(MatchStatistics, UndefinedFigures) {
  // 3 wins, 1 loss: s = 3/4, s + z se = 1.17 is past 1.
  CScoreFigures f =
      ComputeScoreFigures(GameOutcomeCounts(TrinomialCounts(3, 1, 0)), z95);
  EXPECT_NEAR(f.elo, 190.848501887865, 1e-9);
  EXPECT_NEAR(f.eloLow, -126.449479814737, 1e-9);
  EXPECT_TRUE(std::isnan(f.eloHigh));
  EXPECT_TRUE(std::isnan(f.eloError));
  EXPECT_NEAR(f.los, 0.87589346050504, 1e-12);

  // All draws: score 1/2, but a standard deviation of 0.
  f = ComputeScoreFigures(GameOutcomeCounts(TrinomialCounts(0, 0, 5)), z95);
  EXPECT_EQ(f.elo, 0);
  for (double x : {f.eloLow, f.eloHigh, f.eloError, f.nelo, f.neloError, f.los})
    EXPECT_TRUE(std::isnan(x));

  // All wins: score 1.
  f = ComputeScoreFigures(GameOutcomeCounts(TrinomialCounts(4, 0, 0)), z95);
  EXPECT_TRUE(std::isnan(f.elo));
  EXPECT_TRUE(std::isnan(f.los));

  // No games, and the games of counts typed in as pairs.
  for (const CMatchCounts& counts :
       {TrinomialCounts(0, 0, 0), PentanomialCounts({1, 2, 3, 4, 5})}) {
    f = ComputeScoreFigures(GameOutcomeCounts(counts), z95);
    EXPECT_EQ(f.n, 0);
    for (double x : {f.score, f.elo, f.eloLow, f.nelo, f.los})
      EXPECT_TRUE(std::isnan(x));
  }
}

}  // namespace
