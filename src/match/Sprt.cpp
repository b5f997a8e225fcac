#include "match/Sprt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double ReplacedZeroCount = 0.001;
// The normalized fixed point stops once no probability moves by more.
constexpr double FixedPointTolerance = 1e-12;
constexpr int FixedPointSteps = 100;
// Continuation toward a large t tries at most this many steps: far more
// than the lopsided counts of the tests take, yet a bound on the time.
constexpr int ContinuationAttempts = 400;

// The denominators 1 + theta x_k of the secular equation at the theta
// where the one of the pole x_k is eps: theta = (eps - 1) / pole. Written
// from eps, the small denominator near the pole keeps its relative
// precision, which 1 + theta x_k would lose to the rounding of theta.
void Denominators(const std::vector<double>& x, double pole, double eps,
                  std::vector<double>& d) {
  for (size_t k = 0; k < x.size(); k++)
    d[k] = ((pole - x[k]) + eps * x[k]) / pole;
}

// sum_k p_k x_k / d_k.
double SecularSum(const std::vector<double>& p, const std::vector<double>& x,
                  const std::vector<double>& d) {
  double sum = 0;
  for (size_t k = 0; k < p.size(); k++) sum += p[k] * x[k] / d[k];
  return sum;
}

// The distribution q maximizing sum_k p_k ln q_k with sum_k q_k = 1 and
// sum_k q_k x_k = 0: q_k = p_k / (1 + theta x_k), theta the root of
// sum_k p_k x_k / (1 + theta x_k), which decreases in theta. The root lies
// between 0 and the pole of the smallest x_k (sum_k p_k x_k > 0) or of the
// largest; it is found as eps, the denominator at that pole, in (0, 1], by
// bisection down to adjacent doubles (lopsided counts put the root close to
// the pole). False (q untouched) when the x_k are not of both signs: then
// no positive q meets the constraint.
bool SolveSecular(const std::vector<double>& p, const std::vector<double>& x,
                  std::vector<double>& q) {
  const double xMin = *std::min_element(x.begin(), x.end());
  const double xMax = *std::max_element(x.begin(), x.end());
  if (!(xMin < 0 && xMax > 0)) return false;
  double atZero = 0;
  for (size_t k = 0; k < p.size(); k++) atZero += p[k] * x[k];
  const double pole = atZero > 0 ? xMin : xMax;
  std::vector<double> d(x.size());
  // The sum rises with eps toward the smallest x_k's pole, falls toward the
  // largest's.
  double low = 0, high = 1;
  for (;;) {
    const double middle = low + (high - low) / 2;
    if (middle <= low || middle >= high) break;
    Denominators(x, pole, middle, d);
    ((SecularSum(p, x, d) > 0) == (atZero > 0) ? high : low) = middle;
  }
  Denominators(x, pole, low + (high - low) / 2, d);
  std::vector<double> solved(p.size());
  double sum = 0;
  for (size_t k = 0; k < p.size(); k++) {
    if (!(d[k] > 0)) return false;
    solved[k] = p[k] / d[k];
    sum += solved[k];
  }
  for (double& value : solved) value /= sum;
  q = solved;
  return true;
}

void MeanAndDeviation(const std::vector<double>& q,
                      const std::vector<double>& a, double& mean,
                      double& deviation) {
  mean = 0;
  for (size_t k = 0; k < q.size(); k++) mean += q[k] * a[k];
  double variance = 0;
  for (size_t k = 0; k < q.size(); k++)
    variance += q[k] * (a[k] - mean) * (a[k] - mean);
  deviation = std::sqrt(variance);
}

double ExpectedScore(double elo) {
  return 1 / (1 + std::pow(10.0, -elo / 400));
}

// The counts' distribution after replacing zero counts, and its total.
std::vector<double> ReplacedDistribution(const std::vector<double>& counts,
                                         double& total) {
  std::vector<double> p(counts);
  total = 0;
  for (double& n : p) {
    if (n == 0) n = ReplacedZeroCount;
    total += n;
  }
  for (double& n : p) n /= total;
  return p;
}

std::vector<double> MostLikely(const std::vector<double>& p,
                               const std::vector<double>& a, double elo,
                               EEloModel model, bool fPairs) {
  if (model == EEloModel::Logistic)
    return MostLikelyWithMean(p, a, ExpectedScore(elo));
  const double t = (fPairs ? std::sqrt(2.0) : 1.0) * elo * std::log(10.0) / 800;
  return MostLikelyWithTValue(p, a, t);
}

}  // namespace

const char* EloModelName(EEloModel model) {
  return model == EEloModel::Logistic ? "logistic" : "normalized";
}

bool ParseEloModel(const char* name, EEloModel& model) {
  if (std::strcmp(name, "logistic") == 0)
    model = EEloModel::Logistic;
  else if (std::strcmp(name, "normalized") == 0)
    model = EEloModel::Normalized;
  else
    return false;
  return true;
}

const char* VerdictText(ESprtVerdict verdict) {
  switch (verdict) {
    case ESprtVerdict::AcceptH1: return "H1 accepted";
    case ESprtVerdict::AcceptH0: return "H0 accepted";
    case ESprtVerdict::Continue: break;
  }
  return "continue";
}

std::vector<double> MostLikelyWithMean(const std::vector<double>& p,
                                       const std::vector<double>& a,
                                       double mean) {
  std::vector<double> x(a.size());
  for (size_t k = 0; k < a.size(); k++) x[k] = a[k] - mean;
  std::vector<double> q(p);
  SolveSecular(p, x, q);
  return q;
}

namespace {

// At the maximum, p_k / q_k = lambda + theta dg/dq_k for the constraint
// g(q) = mu_q - 1/2 - t sigma_q; with mu and sigma those of q, the
// derivative is, up to a constant, x_k = a_k - 1/2 - t sigma / 2 (1 +
// ((a_k - mu) / sigma)^2), whose q-weighted sum is g(q). So q solves the
// secular equation of x, and x depends on q: iterated from q to the fixed
// point. False when a step has no solution or the steps do not settle.
bool IterateTValue(const std::vector<double>& p, const std::vector<double>& a,
                   double t, std::vector<double>& q) {
  std::vector<double> x(p.size());
  for (int step = 0; step < FixedPointSteps; step++) {
    double mu = 0, sigma = 0;
    MeanAndDeviation(q, a, mu, sigma);
    if (!(sigma > 0)) return false;
    for (size_t k = 0; k < a.size(); k++) {
      const double standardized = (a[k] - mu) / sigma;
      x[k] = a[k] - 0.5 - t * sigma / 2 * (1 + standardized * standardized);
    }
    std::vector<double> next(q);
    if (!SolveSecular(p, x, next)) return false;
    double change = 0;
    for (size_t k = 0; k < q.size(); k++)
      change = std::max(change, std::fabs(next[k] - q[k]));
    q = next;
    if (change < FixedPointTolerance) return true;
  }
  return false;
}

}  // namespace

// From the uniform distribution the fixed point finds the maximum for the
// t values of ordinary tests; for a large t or lopsided counts its first
// steps may have no solution. Then t is reached by continuation: from t = 0
// (a mean of 1/2), each solution starts the iteration of a larger t, the
// step halved while an iteration fails.
std::vector<double> MostLikelyWithTValue(const std::vector<double>& p,
                                         const std::vector<double>& a,
                                         double t) {
  std::vector<double> q(p.size(), 1.0 / double(p.size()));
  if (IterateTValue(p, a, t, q)) return q;
  q = MostLikelyWithMean(p, a, 0.5);
  double reached = 0, step = t;
  for (int attempt = 0; attempt < ContinuationAttempts && reached != t &&
                        std::fabs(step) > std::fabs(t) * 1e-9;
       attempt++) {
    const double next =
        std::fabs(t - reached) <= std::fabs(step) ? t : reached + step;
    std::vector<double> trial(q);
    if (IterateTValue(p, a, next, trial)) {
      q = trial;
      reached = next;
      step *= 2;
    } else {
      step /= 2;
    }
  }
  return q;
}

double LogLikelihoodRatio(const COutcomeCounts& outcomes, double elo0,
                          double elo1, EEloModel model) {
  double total = 0;
  const std::vector<double> p = ReplacedDistribution(outcomes.count, total);
  const std::vector<double> q0 =
      MostLikely(p, outcomes.score, elo0, model, outcomes.fPairs);
  const std::vector<double> q1 =
      MostLikely(p, outcomes.score, elo1, model, outcomes.fPairs);
  double sum = 0;
  for (size_t k = 0; k < p.size(); k++) sum += p[k] * std::log(q1[k] / q0[k]);
  return total * sum;
}

CSprtResult RunSprt(const COutcomeCounts& outcomes, const CSprtTest& test) {
  CSprtResult result{};
  result.llr = LogLikelihoodRatio(outcomes, test.elo0, test.elo1, test.model);
  result.lowerBound = std::log(test.beta / (1 - test.alpha));
  result.upperBound = std::log((1 - test.beta) / test.alpha);
  const double toward = result.llr > 0 ? result.upperBound : result.lowerBound;
  // Of magnitudes: an LLR of 0 (as the lower bound's) is 0 %, not -0 %.
  result.percent = std::fabs(100 * result.llr / toward);
  if (result.llr >= result.upperBound)
    result.verdict = ESprtVerdict::AcceptH1;
  else if (result.llr <= result.lowerBound)
    result.verdict = ESprtVerdict::AcceptH0;
  else
    result.verdict = ESprtVerdict::Continue;
  return result;
}
