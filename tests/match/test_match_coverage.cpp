// The 95 % intervals over many simulated matches of a known Elo
// difference: the trinomial interval covers it as often as it says for
// independent games; for pairs of games that share an unbalanced opening,
// the pentanomial one does, and the trinomial one is too wide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "match/MatchCounts.h"
#include "match/MatchStatistics.h"

namespace {

const double z95 = 1.959963984540054;
const int Matches = 1000;

double ExpectedScore(double elo) {
  return 1 / (1 + std::pow(10.0, -elo / 400));
}

// The Elo difference of an expected score, written out.
double EloOf(double score) { return 400 * std::log10(score / (1 - score)); }

class CGameDrawer {
 public:
  explicit CGameDrawer(uint64_t seed) : Engine(seed) {}

  // Uniform on [0, 1) from the engine's 53 high bits, the same everywhere.
  double Uniform() { return double(Engine() >> 11) * 0x1p-53; }

  // 2 a win, 1 a draw, 0 a loss, with this expected score and as many
  // draws as the score allows, up to half the games.
  unsigned Game(double expected) {
    const double draw = std::min(0.5, 2 * std::min(expected, 1 - expected));
    const double win = expected - draw / 2;
    const double u = Uniform();
    return u < win ? 2 : u < win + draw ? 1 : 0;
  }

 private:
  std::mt19937_64 Engine;
};

void Count(CMatchCounts& counts, unsigned halfPoints) {
  (halfPoints == 2   ? counts.wins
   : halfPoints == 1 ? counts.draws
                     : counts.losses)++;
}

struct CCoverage {
  int covered = 0;
  double width = 0;  // summed
  void Add(const CScoreFigures& f, double elo) {
    ASSERT_TRUE(std::isfinite(f.eloLow) && std::isfinite(f.eloHigh));
    if (f.eloLow <= elo && elo <= f.eloHigh) covered++;
    width += f.eloHigh - f.eloLow;
  }
  double Rate() const { return double(covered) / Matches; }
};

TEST(MatchCoverage, TrinomialIntervalOfIndependentGames) {
  const double elo = 30;
  CGameDrawer drawer(20260101);
  CCoverage coverage;
  for (int match = 0; match < Matches; match++) {
    CMatchCounts counts;
    for (int g = 0; g < 400; g++)
      Count(counts, drawer.Game(ExpectedScore(elo)));
    coverage.Add(ComputeScoreFigures(GameOutcomeCounts(counts), z95), elo);
  }
  EXPECT_GE(coverage.Rate(), 0.93);
  EXPECT_LE(coverage.Rate(), 0.97);
}

// Each pair plays an opening that favours one side by 0, 100, 200 or 300
// Elo; the player has the favoured side in one game and the other side in
// the other, so the two games of a pair are correlated.
TEST(MatchCoverage, PentanomialIntervalOfCorrelatedPairs) {
  const double elo = 20;
  const double tBias[] = {0, 100, 200, 300};
  double score = 0;  // the expected score of the match
  for (double bias : tBias)
    score += (ExpectedScore(elo + bias) + ExpectedScore(elo - bias)) / 8;
  const double trueElo = EloOf(score);

  CGameDrawer drawer(20260102);
  CCoverage pairs, games;
  for (int match = 0; match < Matches; match++) {
    CMatchCounts counts;
    for (int pair = 0; pair < 200; pair++) {
      const double bias = tBias[int(drawer.Uniform() * 4)];
      const unsigned first = drawer.Game(ExpectedScore(elo + bias));
      const unsigned second = drawer.Game(ExpectedScore(elo - bias));
      Count(counts, first);
      Count(counts, second);
      counts.pairs[first + second]++;
    }
    pairs.Add(ComputeScoreFigures(PairOutcomeCounts(counts), z95), trueElo);
    games.Add(ComputeScoreFigures(GameOutcomeCounts(counts), z95), trueElo);
  }
  EXPECT_GE(pairs.Rate(), 0.93);
  EXPECT_LE(pairs.Rate(), 0.97);
  EXPECT_GT(games.Rate(), 0.97);
  EXPECT_GT(games.width, 1.2 * pairs.width);
}

}  // namespace
