#include "model/CBradleyTerry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "base/Interrupt.h"
#include "base/Parallel.h"
#include "model/CCondensedResults.h"
#include "model/FitConstants.h"
#include "model/GroupCovariance.h"
#include "model/PlayerGroups.h"

namespace {

// 10^(elo/400); every power of ten of the model is taken this way.
double PowerOfTen(double elo) { return std::pow(10.0, elo * 0.0025); }

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Expected scores of +600 and -600 Elo: the ELOstat method never goes
// further from the opponents' mean.
const double MaxScore = 0.9693465699682844;
const double MinScore = 0.030653430031715508;

double ClampScore(double p) {
  return std::max(std::min(p, MaxScore), MinScore);
}
double ScoreToElo(double p) { return 400 * std::log10(p / (1 - p)); }

// Second derivatives with respect to ln(gamma) divided by this are second
// derivatives with respect to Elo: the reciprocal of -(ln 10 / 400)^2.
const double InverseC = 30177.871521858222;

}  // namespace

CBradleyTerry::CBradleyTerry(const CCondensedResults& results)
    : crs(results),
      velo(results.GetPlayers(), 0.0),
      eloAdvantage(32.8),
      eloDraw(97.3),
      mCovariance(0, 0),
      mLOS(0, 0),
      vGamma1(results.GetPlayers(), 0.0),
      vGamma2(results.GetPlayers(), 0.0),
      pdGamma(vGamma1.data()),
      pdNextGamma(vGamma2.data()),
      thetaW(PowerOfTen(eloAdvantage)),
      thetaD(PowerOfTen(eloDraw)) {}

int CBradleyTerry::GetPlayers() const { return crs.GetPlayers(); }

double CBradleyTerry::Probability(double x) { return 1 / (1 + PowerOfTen(x)); }

double CBradleyTerry::WinProbability(double delta) const {
  return 1 / (1 + PowerOfTen(eloDraw - eloAdvantage - delta));
}

double CBradleyTerry::LossProbability(double delta) const {
  return 1 / (1 + PowerOfTen(eloDraw + eloAdvantage + delta));
}

double CBradleyTerry::DrawProbability(double delta) const {
  const double win = 1 / (1 + PowerOfTen(eloDraw - eloAdvantage - delta));
  const double loss = 1 / (1 + PowerOfTen(eloDraw + eloAdvantage + delta));
  return 1 - (win + loss);
}

double CBradleyTerry::ResultProbability(double delta, int result) const {
  if (result == 0) return LossProbability(delta);
  if (result == 1) return DrawProbability(delta);
  return WinProbability(delta);
}

void CBradleyTerry::ConvertEloToGamma() const {
  thetaW = PowerOfTen(eloAdvantage);
  thetaD = PowerOfTen(eloDraw);
  for (int i = GetPlayers(); --i >= 0;) pdGamma[i] = PowerOfTen(velo[i]);
}

void CBradleyTerry::AddMinorizer(int i, double& W, double& D) const {
  for (int k = crs.GetOpponents(i); --k >= 0;) AddPairMinorizer(i, k, W, D);
}

void CBradleyTerry::AddPairMinorizer(int i, int k, double& W, double& D) const {
  const double gi = pdGamma[i];
  const CCondensedResult e = crs.GetResult(i, k);
  const double gj = pdGamma[e.Opponent];
  W += e.w_ij + e.d_ij + e.l_ji + e.d_ji;
  D += (e.w_ij + e.d_ij) * thetaW / (thetaW * gi + thetaD * gj) +
       (e.w_ji + e.d_ji) * thetaD / (thetaW * gj + thetaD * gi) +
       (e.d_ij + e.l_ij) * thetaW * thetaD / (thetaW * thetaD * gi + gj) +
       (e.d_ji + e.l_ji) / (gi + thetaW * thetaD * gj);
}

double CBradleyTerry::GetDifference(int n, const double* pd1,
                                    const double* pd2) {
  double result = 0;
  for (int i = n; --i >= 0;) {
    const double d = std::fabs(pd1[i] - pd2[i]) / (pd1[i] + pd2[i]);
    if (d > result) result = d;
  }
  return result;
}

namespace {

// The difference is written in the default format (six significant digits),
// whatever format the stream was left in.
void WriteProgress(std::ostream& progress, int iteration, double diff) {
  const std::ios_base::fmtflags flags = progress.flags();
  const std::streamsize precision = progress.precision(6);
  progress.unsetf(std::ios_base::floatfield);
  progress << "Iteration " << iteration << ": " << diff << " \n";
  progress.flush();
  progress.flags(flags);
  progress.precision(precision);
}

}  // namespace

void CBradleyTerry::WriteFitProgress(std::ostream& progress, int iteration,
                                     double diff) {
  WriteProgress(progress, iteration, diff);
}

CFitOutcome CBradleyTerry::MinorizationMaximization(int fThetaW, int fThetaD,
                                                    double epsilon,
                                                    std::ostream* pProgress) {
  const int n = GetPlayers();
  thetaW = fThetaW ? 1.0 : PowerOfTen(eloAdvantage);
  thetaD = fThetaD ? 1.0 : PowerOfTen(eloDraw);
  for (int i = n; --i >= 0;) pdGamma[i] = 1.0;
  SumFitCounts();

  // The ratings and parameters change only once the iteration ended: an
  // interrupted fit leaves them as they were.
  CFitOutcome outcome{true, 0, 0};
  for (int iteration = 0;;) {
    CheckInterrupt();
    UpdateGammas();
    double diff = GetDifference(n, pdGamma, pdNextGamma);
    if (fThetaW) {
      const double t = UpdateThetaW();
      diff = std::max(diff, std::fabs(thetaW - t));
      thetaW = t;
    }
    if (fThetaD) {
      const double t = UpdateThetaD();
      diff = std::max(diff, std::fabs(thetaD - t));
      thetaD = t;
    }
    outcome.LastChange = diff;
    outcome.Iterations = iteration + 1;
    if (diff < epsilon) break;
    if (++iteration % 100 == 0 && pProgress)
      WriteProgress(*pProgress, iteration, diff);
    if (iteration >= MaxIterations) {
      outcome.fConverged = false;
      break;
    }
  }

  for (int i = n; --i >= 0;) velo[i] = 400 * std::log10(pdGamma[i]);
  CentreRatings();
  if (fThetaW) eloAdvantage = 400 * std::log10(thetaW);
  if (fThetaD) eloDraw = 400 * std::log10(thetaD);
  vAnchor.clear();
  return outcome;
}

// Ratings sum to 0. A player without games carries no information and is
// put at the mean (0); a rating that ran off to infinity (a player who never
// scored, without virtual draws) stays infinite and is left out of the mean,
// so that the other ratings keep their meaning.
void CBradleyTerry::CentreRatings() {
  double sum = 0;
  int count = 0;
  for (int i = GetPlayers(); --i >= 0;)
    if (crs.GetOpponents(i) > 0 && std::isfinite(velo[i])) {
      sum += velo[i];
      count++;
    }
  const double mean = count > 0 ? sum / count : 0;
  for (int i = GetPlayers(); --i >= 0;) {
    if (crs.GetOpponents(i) == 0)
      velo[i] = 0;
    else if (std::isfinite(velo[i]))
      velo[i] -= mean;
  }
}

// One ELOstat iteration from pdOld into pdNew; the largest change.
double CBradleyTerry::ELOstatSweep(const double* pdOld, double* pdNew) const {
  const int n = GetPlayers();
  double weightedSum = 0;
  double totalWeight = 0;
  for (int i = n; --i >= 0;) {
    if (crs.GetOpponents(i) == 0) {
      pdNew[i] = NaN;
      continue;
    }
    double games = 0, score = 0, opponents = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCondensedResult& e = crs.GetResult(i, k);
      const float g = e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji;
      games += g;
      score += e.w_ij + e.l_ji + 0.5f * (e.d_ij + e.d_ji);
      opponents += g * pdOld[e.Opponent];
    }
    pdNew[i] = opponents / games + ScoreToElo(ClampScore(score / games));
    weightedSum += pdNew[i] * games;
    totalWeight += games;
  }
  if (totalWeight > 0) {
    const double mean = weightedSum / totalWeight;
    for (int i = n; --i >= 0;) pdNew[i] -= mean;
  }

  double diff = 0;
  for (int i = n; --i >= 0;) {
    const double d = std::fabs(pdOld[i] - pdNew[i]);
    if (d > diff) diff = d;
  }
  return diff;
}

CFitOutcome CBradleyTerry::ELOstat(double epsilon, std::ostream* pProgress) {
  const int n = GetPlayers();
  double* pdOld = pdGamma;
  double* pdNew = pdNextGamma;
  for (int i = n; --i >= 0;) pdOld[i] = 0;

  CFitOutcome outcome{true, 0, 0};
  for (int iteration = 0;;) {
    CheckInterrupt();  // as in MinorizationMaximization
    const double diff = ELOstatSweep(pdOld, pdNew);
    outcome.Iterations = iteration + 1;
    outcome.LastChange = diff;
    if (diff < epsilon) {
      if (pProgress) *pProgress << iteration + 1 << " iterations\n";
      break;
    }
    if (++iteration >= MaxIterations) {
      SettleOscillation(pdOld, pdNew);
      // The settled ratings of a swing are a fixed point: one more
      // iteration from them tells a settled swing from a slow drift.
      std::vector<double> vNext(static_cast<size_t>(n));
      outcome.LastChange = ELOstatSweep(pdNew, vNext.data());
      outcome.fConverged = outcome.LastChange < epsilon;
      break;
    }
    std::swap(pdOld, pdNew);
  }

  // A player without games has no rating of his own: he is put at the mean.
  for (int i = n; --i >= 0;) velo[i] = crs.GetOpponents(i) > 0 ? pdNew[i] : 0.0;
  vAnchor.clear();
  return outcome;
}

// When every game links two groups of players (a gauntlet: one player
// against the field) the iteration swings between two arrays for ever, the
// groups' offset alternating around its true value. Their mean is the fixed
// point; where the iteration did settle, it changes nothing.
void CBradleyTerry::SettleOscillation(const double* pdOld, double* pdNew) {
  for (int i = GetPlayers(); --i >= 0;) pdNew[i] = (pdOld[i] + pdNew[i]) / 2;
}

double CBradleyTerry::LogLikelihood() const {
  double result = 0;
  for (int i = GetPlayers(); --i >= 0;)
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCondensedResult& e = crs.GetResult(i, k);
      const double delta = velo[i] - velo[e.Opponent];
      if (e.w_ij > 0) result += e.w_ij * std::log(WinProbability(delta));
      if (e.d_ij > 0) result += e.d_ij * std::log(DrawProbability(delta));
      if (e.l_ij > 0) result += e.l_ij * std::log(LossProbability(delta));
    }
  return result;
}

double CBradleyTerry::LogLikelihood(int player) const {
  double result = 0;
  for (int k = crs.GetOpponents(player); --k >= 0;) {
    const CCondensedResult& e = crs.GetResult(player, k);
    const double delta = velo[player] - velo[e.Opponent];
    if (e.w_ij > 0) result += e.w_ij * std::log(WinProbability(delta));
    if (e.d_ij > 0) result += e.d_ij * std::log(DrawProbability(delta));
    if (e.l_ij > 0) result += e.l_ij * std::log(LossProbability(delta));
    if (e.w_ji > 0) result += e.w_ji * std::log(WinProbability(-delta));
    if (e.d_ji > 0) result += e.d_ji * std::log(DrawProbability(-delta));
    if (e.l_ji > 0) result += e.l_ji * std::log(LossProbability(-delta));
  }
  return result;
}

// Curvature of the log-likelihood contributed by entry k of player i, in
// units of ln(gamma); the mirror entry gives the same value.
double CBradleyTerry::PairCurvature(int i, int k) const {
  const CCondensedResult& e = crs.GetResult(i, k);
  const double gi = pdGamma[i];
  const double gj = pdGamma[e.Opponent];
  const double a = thetaW * gi + thetaD * gj;
  const double b = thetaW * gj + thetaD * gi;
  const double c = thetaW * thetaD * gi + gj;
  const double d = gi + thetaW * thetaD * gj;
  return gi * gj * thetaW * thetaD *
         ((e.w_ij + e.d_ij) / (a * a) + (e.w_ji + e.d_ji) / (b * b) +
          (e.d_ij + e.l_ij) / (c * c) + (e.d_ji + e.l_ji) / (d * d));
}

// An anchor's prior adds its precision to the information; a fixed anchor
// is known.
void CBradleyTerry::GetVariance(double* pdVariance) const {
  ConvertEloToGamma();
  const CAnchorRoles roles = FindAnchorRoles(crs, vAnchor);
  for (int i = GetPlayers(); --i >= 0;) {
    if (roles.vFixed[i]) {
      pdVariance[i] = 0;
      continue;
    }
    const double precision = roles.vPrecision[i];
    if (crs.GetOpponents(i) == 0 && precision > 0) {
      pdVariance[i] = 1 / precision;
      continue;
    }
    if (crs.GetOpponents(i) == 0) {
      pdVariance[i] = -std::numeric_limits<double>::infinity();
      continue;
    }
    double sum = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) sum += PairCurvature(i, k);
    pdVariance[i] = InverseC / (sum + precision * InverseC);
  }
}

// The covariance is P H^-1 P^T, group by group: H is the information matrix
// of the ratings of a group's players but the last one (held at 0) and P
// maps those to ratings centred on the group's mean. A player without games
// (whose row of H would be 0 and make every element infinite or NaN) is left
// out: his variance is infinite and his covariances 0.
void CBradleyTerry::ComputeCovariance(unsigned threads) {
  ComputeCovariance(mCovariance, threads);
}

void CBradleyTerry::ComputeCovariance(CMatrix& mResult,
                                      unsigned threads) const {
  ConvertEloToGamma();
  ComputeGroupCovariance(
      crs, FindPlayerGroups(crs), FindAnchorRoles(crs, vAnchor),
      [this](int player, int k) { return PairCurvature(player, k); }, mResult,
      threads);
}

namespace {
// Rows of the table a task fills; each element is computed on its own.
const int SuperiorityRows = 32;
}  // namespace

void CBradleyTerry::ComputeLikelihoodOfSuperiority(unsigned threads) {
  const int n = GetPlayers();
  if (mCovariance.GetRows() != n || mCovariance.GetColumns() != n)
    ComputeCovariance(threads);
  mLOS.SetSize(n, n);
  const std::size_t tasks =
      std::size_t((n + SuperiorityRows - 1) / SuperiorityRows);
  RunTasks(threads, tasks, [&](std::size_t t) {
    CheckInterrupt();
    const int last = std::min(n, int(t + 1) * SuperiorityRows);
    for (int i = int(t) * SuperiorityRows; i < last; i++)
      for (int j = 0; j < n; j++)
        // A player without games has an infinite variance, which would
        // give an even chance against everyone; he is compared with no one.
        mLOS.Element(i, j) =
            i == j ? 0
            : crs.GetOpponents(i) == 0 || crs.GetOpponents(j) == 0
                ? NaN
                : LikelihoodOfSuperiority(mCovariance, i, j);
  });
}

// Computed from the higher-numbered player's side, so that both orders of
// a pair use the same variance of the difference.
double CBradleyTerry::LikelihoodOfSuperiority(const CMatrix& mCov, int i,
                                              int j) const {
  const int high = std::max(i, j), low = std::min(i, j);
  const double v = mCov.Element(low, low) + mCov.Element(high, high) -
                   mCov.Element(low, high) - mCov.Element(high, low);
  const double x = (velo[low] - velo[high]) / std::sqrt(2 * v);
  return std::erfc(i == high ? x : -x) / 2;
}

// 95% bounds of the mean score, turned into Elo distances from the rating.
void CBradleyTerry::ELOstatIntervals(double* pdLower, double* pdUpper) const {
  for (int i = GetPlayers(); --i >= 0;) {
    if (crs.GetOpponents(i) == 0) {
      pdLower[i] = pdUpper[i] = NaN;
      continue;
    }
    double games = 0, score = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCondensedResult& e = crs.GetResult(i, k);
      games += e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji;
      score += e.w_ij + e.l_ji + 0.5f * (e.d_ij + e.d_ji);
    }
    const double p = score / games;
    double v = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCondensedResult& e = crs.GetResult(i, k);
      v += (e.w_ij + e.l_ji) * (1 - p) * (1 - p) +
           (e.d_ij + e.d_ji) * (0.5 - p) * (0.5 - p) +
           (e.l_ij + e.w_ji) * p * p;
    }
    const double s = std::sqrt(std::max(v, 0.0) / (games * games));
    const double elo = ScoreToElo(ClampScore(p));
    pdLower[i] = elo - ScoreToElo(ClampScore(p - NormalQuantile95 * s));
    pdUpper[i] = ScoreToElo(ClampScore(p + NormalQuantile95 * s)) - elo;
  }
}
