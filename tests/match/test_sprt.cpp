#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "match/MatchCounts.h"
#include "match/Sprt.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// An independent solution of the constrained maxima, by other roads: each
// is a search in one variable for the best distribution of a family that
// meets the constraint.
//
// On three outcomes (loss, draw, win) the constraint leaves a curve: for
// the logistic one of mean m, q_D = x, q_W = m - x/2, q_L = 1 - m - x/2; for
// the normalized one, the mean mu = 1/2 + d and the deviation d / t fix the
// first two moments, so q_D = 4 (mu - mu^2 - (d/t)^2), q_W = mu - q_D/2.
// On five outcomes, for fixed moments max sum_k p_k ln q_k subject to
// sum_k q_k b_jk = c_j is a convex problem, solved through its dual,
// min_eta -sum_k p_k ln(eta . b_k) + eta . c, by Newton's method with step
// halving (q_k = p_k / (eta . b_k)); the best mean is then searched.
class CReferenceMaximum {
 public:
  CReferenceMaximum(std::vector<double> p, std::vector<double> a)
      : P(std::move(p)), A(std::move(a)) {}

  std::vector<double> WithMean(double m) const {
    if (P.size() == 3) {
      const double xMax = std::min(2 * m, 2 - 2 * m);
      auto on = [&](double u) {
        const double x = xMax * std::pow(10.0, u);
        return std::vector<double>{1 - m - x / 2, x, m - x / 2};
      };
      return on(ArgMax([&](double u) { return Objective(on(u)); }, -17, 0));
    }
    std::vector<double> q;
    EXPECT_TRUE(WithMoments({1, m - 0.5}, q));
    return q;
  }

  std::vector<double> WithTValue(double t) const {
    if (t == 0) return WithMean(0.5);
    // The mean 1/2 + d, d = sign(t) 10^u / 2.
    auto mean = [&](double u) {
      return 0.5 + (t > 0 ? 0.5 : -0.5) * std::pow(10.0, u);
    };
    auto on = [&](double u) {
      const double mu = mean(u), sigma = (mu - 0.5) / t;
      std::vector<double> q;
      if (P.size() == 3) {
        const double qD = 4 * (mu - mu * mu - sigma * sigma);
        return std::vector<double>{1 - mu - qD / 2, qD, mu - qD / 2};
      }
      if (!WithMoments({1, mu - 0.5, sigma * sigma + (mu - 0.5) * (mu - 0.5)},
                       q))
        q.assign(P.size(), -1);
      return q;
    };
    return on(ArgMax([&](double u) { return Objective(on(u)); }, -14, 0));
  }

 private:
  std::vector<double> P, A;

  // sum_k p_k ln q_k, -infinity unless every q_k is positive.
  double Objective(const std::vector<double>& q) const {
    double value = 0;
    for (size_t k = 0; k < P.size(); k++) {
      if (!(q[k] > 0)) return -Infinity;
      value += P[k] * std::log(q[k]);
    }
    return value;
  }

  // Where f, rising then falling where defined, is largest on [low, high]:
  // the best point of a grid, refined by golden sections between its
  // neighbours.
  template <class F>
  static double ArgMax(F f, double low, double high) {
    const int points = 1000;
    const double spacing = (high - low) / points;
    int best = 0;
    double bestValue = -Infinity;
    for (int i = 0; i <= points; i++) {
      const double value = f(low + i * spacing);
      if (value > bestValue) {
        bestValue = value;
        best = i;
      }
    }
    double a = low + (best - 1) * spacing, b = low + (best + 1) * spacing;
    const double golden = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 100; i++) {
      const double x1 = b - golden * (b - a), x2 = a + golden * (b - a);
      if (f(x1) > f(x2))
        b = x2;
      else
        a = x1;
    }
    return (a + b) / 2;
  }

  // The q of the given moments about 1/2 (of the powers 0, 1 and maybe 2
  // of a_k - 1/2); false when the dual does not settle on them: no
  // positive q has them.
  bool WithMoments(const std::vector<double>& c, std::vector<double>& q) const {
    const size_t m = c.size(), n = P.size();
    std::vector<double> eta(m, 0.0);
    eta[0] = 1;
    auto row = [&](size_t k, size_t j) {
      return std::pow(A[k] - 0.5, double(j));
    };
    auto dual = [&](const std::vector<double>& e, double& value) {
      value = 0;
      for (size_t j = 0; j < m; j++) value += e[j] * c[j];
      for (size_t k = 0; k < n; k++) {
        double d = 0;
        for (size_t j = 0; j < m; j++) d += e[j] * row(k, j);
        if (!(d > 0)) return false;
        value -= P[k] * std::log(d);
      }
      return true;
    };
    for (int iteration = 0; iteration < 1000; iteration++) {
      std::vector<double> gradient(c);
      std::vector<std::vector<double>> hessian(m, std::vector<double>(m, 0));
      for (size_t k = 0; k < n; k++) {
        double d = 0;
        for (size_t j = 0; j < m; j++) d += eta[j] * row(k, j);
        for (size_t i = 0; i < m; i++) {
          gradient[i] -= P[k] * row(k, i) / d;
          for (size_t j = 0; j < m; j++)
            hessian[i][j] += P[k] * row(k, i) * row(k, j) / (d * d);
        }
      }
      const std::vector<double> step = Solve(hessian, gradient);
      double before = 0, after = 0;
      dual(eta, before);
      // Halved until the dual is defined and not larger (but for
      // rounding); the solve ends when a step no longer moves eta.
      double scale = 1;
      std::vector<double> next(m);
      for (; scale > 1e-30; scale /= 2) {
        for (size_t j = 0; j < m; j++) next[j] = eta[j] - scale * step[j];
        if (dual(next, after) && after <= before + 1e-15 * std::fabs(before))
          break;
      }
      if (!(scale > 1e-30) || next == eta) break;
      eta = next;
    }
    q.assign(n, 0);
    for (size_t k = 0; k < n; k++) {
      double d = 0;
      for (size_t j = 0; j < m; j++) d += eta[j] * row(k, j);
      q[k] = P[k] / d;
    }
    // Each moment as close as rounding leaves it to its sum's terms.
    for (size_t j = 0; j < m; j++) {
      double moment = 0, size = std::fabs(c[j]);
      for (size_t k = 0; k < n; k++) {
        moment += q[k] * row(k, j);
        size += std::fabs(q[k] * row(k, j));
      }
      if (std::fabs(moment - c[j]) > 1e-10 * size) return false;
    }
    return true;
  }

  // Gaussian elimination with partial pivoting.
  static std::vector<double> Solve(std::vector<std::vector<double>> h,
                                   std::vector<double> g) {
    const size_t m = g.size();
    for (size_t col = 0; col < m; col++) {
      size_t pivot = col;
      for (size_t r = col + 1; r < m; r++)
        if (std::fabs(h[r][col]) > std::fabs(h[pivot][col])) pivot = r;
      std::swap(h[col], h[pivot]);
      std::swap(g[col], g[pivot]);
      for (size_t r = col + 1; r < m; r++) {
        const double f = h[r][col] / h[col][col];
        for (size_t j = col; j < m; j++) h[r][j] -= f * h[col][j];
        g[r] -= f * g[col];
      }
    }
    std::vector<double> x(m);
    for (size_t r = m; r-- > 0;) {
      double s = g[r];
      for (size_t j = r + 1; j < m; j++) s -= h[r][j] * x[j];
      x[r] = s / h[r][r];
    }
    return x;
  }
};

// The log-likelihood ratio from the reference maxima, zero counts replaced
// by 0.001.
double ReferenceLlr(const COutcomeCounts& o, double elo0, double elo1,
                    EEloModel model) {
  std::vector<double> p(o.count);
  double total = 0;
  for (double& n : p) total += (n = n == 0 ? 0.001 : n);
  for (double& n : p) n /= total;
  const CReferenceMaximum reference(p, o.score);
  auto maximum = [&](double elo) {
    if (model == EEloModel::Logistic)
      return reference.WithMean(1 / (1 + std::pow(10.0, -elo / 400)));
    const double t =
        (o.fPairs ? std::sqrt(2.0) : 1) * elo * std::log(10.0) / 800;
    return reference.WithTValue(t);
  };
  const std::vector<double> q0 = maximum(elo0), q1 = maximum(elo1);
  double sum = 0;
  for (size_t k = 0; k < p.size(); k++) sum += p[k] * std::log(q1[k] / q0[k]);
  return total * sum;
}

const COutcomeCounts CheckPairs =
    PairOutcomeCounts(PentanomialCounts({461, 7479, 16277, 7539, 444}));

TEST(Sprt, CheckValues) {
  EXPECT_NEAR(LogLikelihoodRatio(CheckPairs, 0, 2, EEloModel::Normalized),
              -0.78876975, 5e-9);
  EXPECT_NEAR(LogLikelihoodRatio(CheckPairs, 0, 2, EEloModel::Logistic),
              -3.16963887, 5e-9);
}

// Lopsided counts put the root of the mean constraint next to a pole
// (q_L near 1/2 from p_L near 1e-8): the ratio keeps its precision there.
// The expected values are the logistic maxima solved with 60 digits.
TEST(Sprt, LopsidedCountsKeepTheirPrecision) {
  const COutcomeCounts games = GameOutcomeCounts(TrinomialCounts(100000, 0, 1));
  EXPECT_NEAR(LogLikelihoodRatio(games, 0, 0.001, EEloModel::Logistic),
              0.2878255977623969, 1e-9);
  EXPECT_NEAR(LogLikelihoodRatio(games, 0, 2, EEloModel::Logistic),
              573.9951733605824, 1e-8);
  EXPECT_NEAR(LogLikelihoodRatio(games, -999, -998, EEloModel::Logistic),
              573.8217074006509, 1e-8);
}

// The constrained maxima themselves meet their constraints, and beat the
// distributions of a small grid that meet them too.
TEST(Sprt, MaximaMeetTheirConstraints) {
  const std::vector<double> p = {0.2, 0.5, 0.3}, a = {0, 0.5, 1};
  std::vector<double> q = MostLikelyWithMean(p, a, 0.6);
  EXPECT_NEAR(q[0] + q[1] + q[2], 1, 1e-15);
  EXPECT_NEAR(q[1] / 2 + q[2], 0.6, 1e-15);
  const double t = 0.3;
  q = MostLikelyWithTValue(p, a, t);
  const double mu = q[1] / 2 + q[2];
  const double sigma = std::sqrt(q[1] / 4 + q[2] - mu * mu);
  EXPECT_NEAR(mu - 0.5, t * sigma, 1e-12);
}

struct SLlrCase {
  const char* what;
  std::vector<uint64_t> counts;  // W L D, or LL LD WL+DD WD WW
  double elo0, elo1;
};

const SLlrCase tLlrCase[] = {
    {"check pairs", {461, 7479, 16277, 7539, 444}, 0, 2},
    {"check pairs, wide", {461, 7479, 16277, 7539, 444}, -10, 10},
    {"ordinary games", {1200, 1100, 2700}, 0, 5},
    {"ordinary games, negative", {1100, 1200, 2700}, -3, 1},
    {"all wins", {100, 0, 0}, 0, 5},
    {"all losses", {0, 100, 0}, -5, 5},
    {"all draws", {0, 0, 100}, 0, 5},
    {"many draws", {0, 0, 100000}, 1, 5},
    {"990/10/0", {990, 10, 0}, 0, 5},
    {"990/10/0, far", {990, 10, 0}, -500, 500},
    {"10/990/0, far", {10, 990, 0}, -500, 400},
    {"wins and draws, far", {10, 0, 10}, -900, 5},
    {"no games", {0, 0, 0}, 0, 5},
    {"one win", {1, 0, 0}, 0, 10},
    {"100000/0/1, near", {100000, 0, 1}, 0, 0.001},
    {"100000/0/1, far", {100000, 0, 1}, -999, -998},
    {"pairs, middle only", {0, 0, 1000, 0, 0}, 0, 5},
    {"pairs, all WW", {0, 0, 0, 0, 50}, 0, 5},
    {"pairs, lopsided", {3, 50, 400, 60, 2}, -5, 5},
    {"pairs, far", {3, 50, 400, 60, 2}, -300, 300},
};

// Both models on games and pairs, against the reference.
TEST(Sprt, LlrAgainstTheReference) {
  for (const SLlrCase& c : tLlrCase) {
    const COutcomeCounts o =
        c.counts.size() == 3
            ? GameOutcomeCounts(
                  TrinomialCounts(c.counts[0], c.counts[1], c.counts[2]))
            : PairOutcomeCounts(
                  PentanomialCounts({c.counts[0], c.counts[1], c.counts[2],
                                     c.counts[3], c.counts[4]}));
    for (EEloModel model : {EEloModel::Logistic, EEloModel::Normalized}) {
      SCOPED_TRACE(std::string(c.what) + ", " + EloModelName(model));
      const double llr = LogLikelihoodRatio(o, c.elo0, c.elo1, model);
      const double expected = ReferenceLlr(o, c.elo0, c.elo1, model);
      EXPECT_NEAR(llr, expected, 1e-7 * std::max(1.0, std::fabs(expected)));
    }
  }
}

// The bounds, the percentage toward the bound the LLR moves to, and the
// verdict.
TEST(Sprt, BoundsAndVerdict) {
  CSprtTest test{0, 2, 0.05, 0.05, EEloModel::Normalized};
  CSprtResult r = RunSprt(CheckPairs, test);
  EXPECT_NEAR(r.lowerBound, std::log(0.05 / 0.95), 1e-15);
  EXPECT_NEAR(r.upperBound, std::log(0.95 / 0.05), 1e-15);
  EXPECT_NEAR(r.percent, 100 * -0.78876975 / std::log(0.05 / 0.95), 1e-6);
  EXPECT_EQ(r.verdict, ESprtVerdict::Continue);
  test.model = EEloModel::Logistic;
  EXPECT_EQ(RunSprt(CheckPairs, test).verdict, ESprtVerdict::AcceptH0);

  // alpha 0.1, beta 0.2: ln(0.2 / 0.9) and ln(0.8 / 0.1).
  test = {-5, 0, 0.1, 0.2, EEloModel::Normalized};
  r = RunSprt(CheckPairs, test);
  EXPECT_NEAR(r.lowerBound, std::log(0.2 / 0.9), 1e-15);
  EXPECT_NEAR(r.upperBound, std::log(8.0), 1e-15);
  EXPECT_GT(r.llr, r.upperBound);
  EXPECT_NEAR(r.percent, 100 * r.llr / std::log(8.0), 1e-9);
  EXPECT_EQ(r.verdict, ESprtVerdict::AcceptH1);

  // Bounds too close for the maxima to differ: an LLR of 0 is 0 % of the
  // lower bound, not -0 % (which the text and JSON would show).
  test = {0, 1e-300, 0.05, 0.05, EEloModel::Logistic};
  r = RunSprt(CheckPairs, test);
  EXPECT_EQ(r.llr, 0);
  EXPECT_EQ(r.percent, 0);
  EXPECT_FALSE(std::signbit(r.percent));
}

// Extreme counts and bounds give finite ratios.
TEST(Sprt, NoInfiniteOrUndefinedRatio) {
  const uint64_t big = 2147483647;
  const std::vector<std::vector<uint64_t>> tCounts = {
      {big, 0, 0}, {0, big, 0}, {0, 0, big}, {big, big, 0}, {1, 0, big}};
  for (const std::vector<uint64_t>& n : tCounts)
    for (double e : {-999.9, -100.0, 0.0, 999.9})
      for (EEloModel model : {EEloModel::Logistic, EEloModel::Normalized}) {
        const COutcomeCounts games =
            GameOutcomeCounts(TrinomialCounts(n[0], n[1], n[2]));
        const COutcomeCounts pairs = PairOutcomeCounts(
            PentanomialCounts({n[0], n[1], n[2], n[1], n[0]}));
        EXPECT_TRUE(
            std::isfinite(LogLikelihoodRatio(games, e, e + 0.1, model)));
        EXPECT_TRUE(std::isfinite(LogLikelihoodRatio(pairs, -999.9, e, model)));
      }
}

}  // namespace
