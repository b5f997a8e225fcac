/*
 * Turns outcome counts into a score, Elo figures and their errors. Games and pairs are first
 * brought into one shape, counts beside scores, so that ComputeScoreFigures handles both alike and
 * consults fPairs only for the scale of the normalized Elo. Undefined values travel through the
 * arithmetic as NaN.
 */
#include "match/MatchStatistics.h"

#include <cmath>
#include <limits>

#include "match/MatchCounts.h"

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Normalized Elo per unit of standardized score: 800 / ln 10.
const double NeloPerStandardScore = 800.0 / std::log(10.0);
}  // namespace

COutcomeCounts GameOutcomeCounts(const CMatchCounts& counts) {
  return {{double(counts.losses), double(counts.draws), double(counts.wins)},
          {0.0, 0.5, 1.0},
          false};
}

COutcomeCounts PairOutcomeCounts(const CMatchCounts& counts) {
  COutcomeCounts outcomes{{}, {}, true};
  for (int k = 0; k < PairKinds; k++) {
    outcomes.count.push_back(double(counts.pairs[k]));
    outcomes.score.push_back(k / 4.0);
  }
  return outcomes;
}

double EloOfScore(double x) {
  // Written as a negation so that a NaN score is also caught.
  if (!(x > 0 && x < 1)) return NaN;
  const double elo = -400.0 * std::log10(1.0 / x - 1.0);
  return elo == 0 ? 0.0 : elo;  // not -0 at a score of 1/2
}

// Using erfc keeps the precision of small lower-tail probabilities, which 1 + erf would lose to
// cancellation.
double NormalCdf(double x) { return std::erfc(-x / std::sqrt(2.0)) / 2; }

double NormalQuantile(double p) {
  if (!(p > 0 && p < 1)) return NaN;
  // At these ends NormalCdf comes out as 0 and 1 in doubles, so they bracket every p that passes
  // the check.
  double low = -40, high = 40;
  for (;;) {
    const double middle = low + (high - low) / 2;
    // The middle meets an end only once no double lies between them, which ends the loop without a
    // tolerance.
    if (middle <= low || middle >= high) return middle;
    (NormalCdf(middle) < p ? low : high) = middle;
  }
}

CScoreFigures ComputeScoreFigures(const COutcomeCounts& outcomes, double z) {
  CScoreFigures f{};
  f.n = 0;
  double sum = 0;
  for (size_t k = 0; k < outcomes.count.size(); k++) {
    f.n += outcomes.count[k];
    sum += outcomes.count[k] * outcomes.score[k];
  }
  if (f.n <= 0) {
    f.score = f.variance = f.error = f.elo = NaN;
    f.eloLow = f.eloHigh = f.eloError = f.nelo = f.neloError = f.los = NaN;
    return f;
  }
  f.score = sum / f.n;
  f.variance = 0;
  for (size_t k = 0; k < outcomes.count.size(); k++) {
    const double deviation = outcomes.score[k] - f.score;
    f.variance += outcomes.count[k] / f.n * deviation * deviation;
  }
  f.error = std::sqrt(f.variance / f.n);
  f.elo = EloOfScore(f.score);

  // The error is 0 when all outcomes have the same score, as with draws only; the divisions below
  // would then be by zero.
  const bool fSpread = f.error > 0;
  f.eloLow = fSpread ? EloOfScore(f.score - z * f.error) : NaN;
  f.eloHigh = fSpread ? EloOfScore(f.score + z * f.error) : NaN;
  f.eloError = (f.eloHigh - f.eloLow) / 2;  // NaN when an end is

  // A pair's score is the mean of two games, which halves the variance if they are independent;
  // doubling it restores the scale of one game.
  const double sigma = std::sqrt((outcomes.fPairs ? 2 : 1) * f.variance);
  f.nelo = fSpread ? (f.score - 0.5) / sigma * NeloPerStandardScore : NaN;
  f.neloError = fSpread ? z * f.error / sigma * NeloPerStandardScore : NaN;
  // A score of 0.55 with an error of 0.05 lies one error above 1/2, giving about 0.84.
  f.los = fSpread ? NormalCdf((f.score - 0.5) / f.error) : NaN;
  return f;
}
