// The bootstrap of game pairs: the resampling rule, the nearest-rank
// quantiles, and intervals against the pentanomial ones of a paired match.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/Bootstrap.h"
#include "prediction/CRandom.h"
#include "results/CResultSet.h"
#include "results/GamePairs.h"

namespace {

// Results of a pair by the first player's points in it (0, 1/2, ... 2), as
// two games: he is White in the first, Black in the second. A point is a
// win and a loss, as from an opening that favours one side: the games of a
// pair are then further apart than independent games would be.
void AppendPair(CResultSet& rs, unsigned a, unsigned b, int halfPoints,
                uint32_t round, bool fWinFirst) {
  // The first player's result in each game, in half points (0, 1, 2).
  int first = 0, second = 0;
  switch (halfPoints) {
    case 0: first = second = 0; break;
    case 1: first = fWinFirst ? 1 : 0, second = 1 - first; break;
    case 2: first = fWinFirst ? 2 : 0, second = 2 - first; break;
    case 3: first = fWinFirst ? 2 : 1, second = 3 - first; break;
    default: first = second = 2; break;
  }
  rs.Append(a, b, unsigned(first), round);
  rs.Append(b, a, unsigned(2 - second), round);
}

// A match of colour-swapped pairs whose pair scores (in half points of
// player 0) are drawn from the given probabilities, with a raw mt19937 (its
// sequence is the same everywhere). The pair scores are returned.
std::vector<int> PairedMatch(CResultSet& rs, int pairs,
                             const std::vector<double>& vProbability) {
  std::mt19937 gen(20);
  std::vector<int> vScore;
  for (int p = 0; p < pairs; p++) {
    const double u = double(gen()) / 4294967296.0;
    int score = 0;
    double cumulated = vProbability[0];
    while (u >= cumulated && score < 4) cumulated += vProbability[++score];
    AppendPair(rs, 0, 1, score, uint32_t(p + 1), gen() % 2 == 0);
    vScore.push_back(score);
  }
  return vScore;
}

double Elo(double score) { return -400 * std::log10(1 / score - 1); }

TEST(Bootstrap, NearestRankQuantiles) {
  std::vector<double> v1000;
  for (int k = 1; k <= 1000; k++) v1000.push_back(k);
  struct {
    std::vector<double> values;
    double q, expected;
  } const tCase[] = {
      {v1000, (1 - 0.95) / 2, 25},  // 25.000000000000021 is rank 25
      {v1000, (1 + 0.95) / 2, 975},
      {v1000, 0.0251, 26},
      {v1000, 0, 1},
      {v1000, 1, 1000},
      {{7}, 0.025, 7},
      {{7}, 0.975, 7},
      {{1, 2, 3}, 0.5, 2},
      {{1, 2, 3, 4}, 0.5, 2},
      {{1, 2, 3, 4}, 0.51, 3},
  };
  for (const auto& c : tCase)
    EXPECT_EQ(c.expected, NearestRankQuantile(c.values, c.q))
        << c.values.size() << " values, q " << c.q;
}

// Resample k draws units whole, unit NewValue() % U of a generator seeded
// with seed + k, and keeps every player of the set.
TEST(Bootstrap, ResamplesWholeUnitsByTheSeededGenerator) {
  CResultSet rs;
  AppendPair(rs, 0, 1, 3, 1, true);
  AppendPair(rs, 1, 2, 0, 2, true);
  rs.Append(0, 2, 1);  // unpaired
  AppendPair(rs, 2, 0, 2, 3, false);
  rs.Append(3, 3, 1);  // the set knows player 3, without games
  rs.RemoveGame(int(rs.GetGames()) - 1);
  const std::vector<CGameUnit> units = FormGameUnits(rs);
  ASSERT_EQ(4u, units.size());

  const uint32_t seed = 4294967295u;  // seed + 1 wraps to 0
  const CResultSet resample = ResampleUnits(rs, units, seed + 1u);
  EXPECT_EQ(4u, resample.GetPlayers());
  CRandom<uint32_t> random(0);
  unsigned g = 0;
  for (int k = 0; k < 4; k++) {
    const CGameUnit& unit = units[random.NewValue() % 4];
    for (uint32_t game : {unit.first, unit.second}) {
      if (game == CGameUnit::NoGame) continue;
      ASSERT_LT(g, resample.GetGames());
      EXPECT_EQ(rs.GetWhite(game), resample.GetWhite(g));
      EXPECT_EQ(rs.GetBlack(game), resample.GetBlack(g));
      EXPECT_EQ(rs.GetResult(game), resample.GetResult(g));
      g++;
    }
  }
  EXPECT_EQ(g, resample.GetGames());
}

// A two-player match of pairs: the bootstrap interval of the rating
// difference is the pentanomial one of the match, computed here from the
// pair scores: s the mean pair score (as a fraction), v their population
// variance, se = sqrt(v / pairs), the interval Elo(s -+ z se).
TEST(Bootstrap, PairedMatchGivesThePentanomialInterval) {
  CResultSet rs;
  const std::vector<int> vScore =
      PairedMatch(rs, 600, {0.04, 0.18, 0.46, 0.22, 0.10});
  double mean = 0, square = 0;
  for (int score : vScore) {
    mean += score / 4.0;
    square += score / 4.0 * (score / 4.0);
  }
  const double N = double(vScore.size());
  mean /= N;
  const double variance = square / N - mean * mean;
  const double z = 1.959963984540054, se = std::sqrt(variance / N);
  const double lower = Elo(mean) - Elo(mean - z * se);
  const double upper = Elo(mean + z * se) - Elo(mean);
  // Games drawn one by one would give an interval wider by far more than
  // the tolerance below: the test tells pairs from games.
  double gameSquare = 0;
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    const double points = rs.GetResult(g) / 2.0;
    gameSquare +=
        rs.GetWhite(g) == 0 ? points * points : (1 - points) * (1 - points);
  }
  const double gameSe =
      std::sqrt((gameSquare / rs.GetGames() - mean * mean) / rs.GetGames());
  ASSERT_GT(gameSe, 1.25 * se);

  CRefitSettings settings;
  settings.fAdvantage = settings.fDraw = 1;
  const std::vector<double> vFitted = RefitRatings(rs, settings).vRating;
  CBootstrap bootstrap(rs, settings, 0, 1000);
  bootstrap.RunNext(1000, 4);
  EXPECT_EQ(0, bootstrap.CountUnconverged());
  const CBootstrapIntervals intervals = bootstrap.Intervals(vFitted, 0.95);
  // The ratings are centred: the difference moves twice as far as either.
  const double difference = vFitted[0] - vFitted[1];
  EXPECT_NEAR(Elo(mean), difference, 0.1 * Elo(mean));
  EXPECT_NEAR(lower, 2 * intervals.vLower[0], 0.1 * lower);
  EXPECT_NEAR(upper, 2 * intervals.vUpper[0], 0.1 * upper);
}

// A player with games in fewer than half of the resamples has no interval;
// the bounds of the others come from the resamples where they have games.
TEST(Bootstrap, NoIntervalForAPlayerRatedInFewerThanHalf) {
  CResultSet rs;
  for (int p = 0; p < 30; p++) AppendPair(rs, 0, 1, p % 5, uint32_t(p), true);
  rs.Append(2, 0, 1);  // player 2's one game, in one unit of 31
  CRefitSettings settings;
  settings.Prior = 2;
  const std::vector<double> vFitted = RefitRatings(rs, settings).vRating;
  // Seeds whose resamples give player 2 games in 1 of 3, then in 2 of 3.
  int with2[2] = {-1, -1};
  for (uint32_t seed = 0; seed < 200 && (with2[0] < 0 || with2[1] < 0);
       seed++) {
    int count = 0;
    for (uint32_t k = 0; k < 3; k++)
      count += ResampleUnits(rs, FormGameUnits(rs), seed + k).CountGames(2) > 0;
    if (count == 1 && with2[0] < 0) with2[0] = int(seed);
    if (count == 2 && with2[1] < 0) with2[1] = int(seed);
  }
  ASSERT_GE(with2[0], 0);
  ASSERT_GE(with2[1], 0);
  for (int c = 0; c < 2; c++) {
    CBootstrap bootstrap(rs, settings, uint32_t(with2[c]), 3);
    bootstrap.RunNext(2, 1);  // in two steps: the same as one
    bootstrap.RunNext(5, 1);
    ASSERT_EQ(3, bootstrap.GetDone());
    const CBootstrapIntervals intervals = bootstrap.Intervals(vFitted, 0.95);
    EXPECT_EQ(c == 0, std::isnan(intervals.vLower[2])) << c;
    EXPECT_EQ(c == 0, std::isnan(intervals.vUpper[2])) << c;
    EXPECT_FALSE(std::isnan(intervals.vLower[0]));
    EXPECT_GE(intervals.vLower[0] + intervals.vUpper[0], 0);
  }
}

// Without a prior, a player who only lost in a resample is rated at minus
// infinity there: his lower bound is none (NaN, shown n/a), not an infinite
// distance, and his upper bound stays.
TEST(Bootstrap, RatingRunOffLeavesThatSideUnbounded) {
  CResultSet rs;
  for (int p = 0; p < 30; p++) AppendPair(rs, 0, 1, p % 5, uint32_t(p), true);
  rs.Append(0, 2, 2);
  rs.Append(0, 2, 2);
  rs.Append(1, 2, 1);
  CRefitSettings settings;
  const std::vector<double> vFitted = RefitRatings(rs, settings).vRating;
  ASSERT_TRUE(std::isfinite(vFitted[2]));
  CBootstrap bootstrap(rs, settings, 0, 200);
  bootstrap.RunNext(200, 2);
  const CBootstrapIntervals intervals = bootstrap.Intervals(vFitted, 0.95);
  EXPECT_TRUE(std::isnan(intervals.vLower[2]));
  EXPECT_TRUE(std::isfinite(intervals.vUpper[2]));
  for (int p = 0; p < 2; p++) {
    EXPECT_TRUE(std::isfinite(intervals.vLower[p])) << p;
    EXPECT_TRUE(std::isfinite(intervals.vUpper[p])) << p;
  }
}

}  // namespace
