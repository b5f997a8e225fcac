/*
 * Checks the discretized distributions: the grid of cell centres, the ways of filling and
 * normalizing the weights, and the most likely value and interval bounds read back from them. The
 * tests write weights into the public vProbability or call a setter, then compare with values
 * worked out by hand. The bounds treat the weights as a piecewise linear cumulative mass over the
 * grid points, with one virtual knot beyond each end. The last test repeats these computations
 * with simple loops on random weights and demands exactly equal doubles, so even a change in the
 * order of additions can fail it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "distribution/CCDistribution.h"
#include "distribution/CDistributionCollection.h"
#include "distribution/NormInv.h"

namespace {

// The grid takes its size from p, so replacing the whole vector keeps GetSize and the length of
// vProbability in agreement.
CCDistribution Make(const std::vector<double>& p, double min, double max) {
  CCDistribution d(int(p.size()), min, max);
  d.vProbability = p;
  return d;
}

}  // namespace

TEST(Distribution, Grid) {
  CCDistribution d(4, -2, 6);
  EXPECT_EQ(4, d.GetSize());
  ASSERT_EQ(4u, d.vProbability.size());
  for (double p : d.vProbability) EXPECT_EQ(0.0, p);
  // Points are cell centres: the width is (6 - -2) / 4 = 2, so point 0 is at -2 + 1 = -1. Indices
  // -1 and 4 must extrapolate instead of clamping, because the bounds use them as outer knots.
  EXPECT_EQ(-1, d.IndexToValue(0));
  EXPECT_EQ(5, d.IndexToValue(3));
  EXPECT_EQ(-3, d.IndexToValue(-1));
  EXPECT_EQ(7, d.IndexToValue(4));
}

TEST(Distribution, Normalize) {
  CCDistribution d = Make({1, 3, 0, 4}, 0, 1);
  d.Normalize();
  // The sum is 8, and 1/8 is exact in binary, so exact comparison works here.
  EXPECT_EQ(std::vector<double>({0.125, 0.375, 0, 0.5}), d.vProbability);
  CCDistribution zero = Make({0, 0, 0}, 0, 1);
  zero.Normalize();
  EXPECT_EQ(std::vector<double>({0, 0, 0}), zero.vProbability);
  // The sum is -2; only a positive sum is scaled, so the weights stay as they were.
  CCDistribution negative = Make({1, -3}, 0, 1);
  negative.Normalize();
  EXPECT_EQ(std::vector<double>({1, -3}), negative.vProbability);
  d.Reset();
  EXPECT_EQ(std::vector<double>({0, 0, 0, 0}), d.vProbability);
}

TEST(Distribution, LogNormalize) {
  CCDistribution equal = Make({-7, -7, -7, -7, -7}, 0, 1);
  equal.LogNormalize();
  for (double p : equal.vProbability) EXPECT_DOUBLE_EQ(0.2, p);
  // Far below exp's range: only differences count.
  CCDistribution d = Make({-5000, -5000 + std::log(3.0)}, 0, 1);
  d.LogNormalize();
  EXPECT_NEAR(0.25, d.vProbability[0], 1e-10);
  EXPECT_NEAR(0.75, d.vProbability[1], 1e-10);
  // Subtracting the largest logarithm would give -inf - -inf, a NaN; the expected outcome is equal
  // weights instead.
  CCDistribution impossible = Make({-INFINITY, -INFINITY}, 0, 1);
  impossible.LogNormalize();
  EXPECT_EQ(0.5, impossible.vProbability[0]);
  CCDistribution empty(0, 0, 1);
  empty.LogNormalize();
  EXPECT_TRUE(empty.vProbability.empty());
}

TEST(Distribution, MostLikelyValue) {
  // These two lines fix how ties are broken. The search starts with point 0 and then goes from the
  // last point down, replacing only on a strictly larger weight: here index 2 beats its equal at
  // index 1, while below index 0 keeps its place against index 3.
  EXPECT_EQ(2.5, Make({0.1, 0.4, 0.4, 0.1}, 0, 4).GetMostLikelyValue());
  EXPECT_EQ(0.5, Make({0.4, 0.1, 0.1, 0.4}, 0, 4).GetMostLikelyValue());
  EXPECT_EQ(0.5, Make({0, 0, 0}, 0, 3).GetMostLikelyValue());
  EXPECT_EQ(1.5, Make({0.1, 0.6, 0.3}, 0, 3).GetMostLikelyValue());
}

TEST(Distribution, Bounds) {
  // Three points at 0.5, 1.5, 2.5 with cells of width 1.
  CCDistribution d = Make({0.25, 0.5, 0.25}, 0, 3);
  // c = 0 leaves a tail of 0.5 on each side. The mass is 0.125 at point 0 and 0.125 + (0.25 + 0.5)
  // / 2 = 0.5 at point 1, so both bounds meet at 1.5.
  EXPECT_DOUBLE_EQ(1.5, d.GetLowerValue(0));
  EXPECT_DOUBLE_EQ(1.5, d.GetUpperValue(0));
  // c = 1: the first knot, half a cell outside the interval.
  EXPECT_DOUBLE_EQ(-0.5, d.GetLowerValue(1));
  EXPECT_DOUBLE_EQ(3.5, d.GetUpperValue(1));
  // Tail 0.1: between the virtual knot (mass 0) and point 0 (mass 0.125).
  EXPECT_DOUBLE_EQ(-0.5 + 0.1 / 0.125, d.GetLowerValue(0.8));
  EXPECT_DOUBLE_EQ(3.5 - 0.1 / 0.125, d.GetUpperValue(0.8));
  // Tail 0.2: between point 0 (0.125) and point 1 (0.5).
  EXPECT_DOUBLE_EQ(0.5 + 0.075 / 0.375, d.GetLowerValue(0.6));

  // A single point at 15 has half its mass, 0.5, there and its lower knot at 5. The tail 0.025
  // gives 5 + 10 * 0.025 / 0.5 = 5.5.
  CCDistribution one = Make({1}, 10, 20);
  EXPECT_DOUBLE_EQ(10 - 5 + 0.05 * 10, one.GetLowerValue(0.95));
  EXPECT_DOUBLE_EQ(20 + 5 - 0.05 * 10, one.GetUpperValue(0.95));

  // Mass never reached: the last point visited.
  CCDistribution zero = Make({0, 0, 0}, 0, 3);
  EXPECT_EQ(2.5, zero.GetLowerValue(0.95));
  EXPECT_EQ(0.5, zero.GetUpperValue(0.95));
  // No probability before the first point visited and c = 1: the first knot.
  CCDistribution late = Make({0, 0, 1}, 0, 3);
  EXPECT_EQ(-0.5, late.GetLowerValue(1));
  EXPECT_DOUBLE_EQ(2.5, late.GetLowerValue(0));
}

TEST(Distribution, EmptyGrid) {
  CCDistribution d(0, 0, 1);
  EXPECT_TRUE(std::isnan(d.GetMostLikelyValue()));
  // Infinity and NaN both pass here, while the most likely value above must be NaN.
  EXPECT_FALSE(std::isfinite(d.GetLowerValue(0.95)));
  EXPECT_FALSE(std::isfinite(d.GetUpperValue(0.95)));
}

TEST(Distribution, Normal) {
  CCDistribution d(101, -5.05, 5.05);
  d.SetNormal(0, 1);
  double sum = 0;
  for (double p : d.vProbability) sum += p;
  EXPECT_NEAR(1, sum, 1e-15);
  auto density = [](double x, double mean, double deviation) {
    return std::exp(-(x - mean) * (x - mean) / (2 * deviation * deviation));
  };
  // The cell width is 0.1, so index 60 lies at 1 and index 50 at 0. Comparing ratios cancels the
  // normalizing constant.
  const double x = d.IndexToValue(60), y = d.IndexToValue(50);
  EXPECT_NEAR(density(x, 0, 1) / density(y, 0, 1),
              d.vProbability[60] / d.vProbability[50], 1e-12);
  EXPECT_NEAR(0, d.GetMostLikelyValue(), 1e-12);
  CCDistribution shifted(101, -5.05, 5.05);
  shifted.SetNormal(1, 2);
  EXPECT_NEAR(density(x, 1, 2) / density(y, 1, 2),
              shifted.vProbability[60] / shifted.vProbability[50], 1e-12);
  EXPECT_NEAR(1, shifted.GetMostLikelyValue(), 1e-12);
}

TEST(Distribution, NormInv) {
  // The argument is the two-sided probability: 0.95 gives 1.96, the 0.975 quantile, and 0 gives 0.
  // The result may exceed the true value slightly but not fall below it.
  EXPECT_GE(NormInv(0.95), 1.959964);
  EXPECT_LT(NormInv(0.95), 1.959964 + 2e-4);
  EXPECT_NEAR(0.6745, NormInv(0.5), 1e-3);
  EXPECT_NEAR(2.5758, NormInv(0.99), 1e-3);
  EXPECT_NEAR(0, NormInv(0), 1e-12);
}

TEST(Distribution, BinomialPosterior) {
  CCDistribution uniform(10, 0, 1);
  uniform.SetBinomialPosterior(0, 0);
  for (double p : uniform.vProbability) EXPECT_DOUBLE_EQ(0.1, p);
  CCDistribution none(10, 0, 1);
  none.SetBinomialPosterior(0, 6);
  EXPECT_EQ(0.05, none.GetMostLikelyValue());
  CCDistribution d(100, 0, 1);
  // The peak 0.3 falls midway between the centres 0.295 and 0.305; the curve falls more slowly on
  // its right, so 0.305 wins.
  d.SetBinomialPosterior(3, 10);
  EXPECT_NEAR(0.305, d.GetMostLikelyValue(), 1e-12);
  // x^3 (1 - x)^7 at two points.
  const double x = d.IndexToValue(20), y = d.IndexToValue(50);
  EXPECT_NEAR(std::pow(x, 3) * std::pow(1 - x, 7) /
                  (std::pow(y, 3) * std::pow(1 - y, 7)),
              d.vProbability[20] / d.vProbability[50], 1e-12);
}

// Thousands of games underflow every weight; the posterior keeps its shape.
TEST(Distribution, BinomialPosteriorOfLongSeries) {
  CCDistribution d(1000, 0, 1);
  d.SetBinomialPosterior(3000, 10000);
  double sum = 0;
  for (double p : d.vProbability) sum += p;
  EXPECT_NEAR(1, sum, 1e-12);
  EXPECT_NEAR(0.3, d.GetMostLikelyValue(), 1e-3);
  const double sd = std::sqrt(0.3 * 0.7 / 10000);
  // The tolerance is one cell, 1 / 1000, against a standard deviation of about 0.0046.
  EXPECT_NEAR(0.3 - 1.96 * sd, d.GetLowerValue(0.95), 1e-3);
  EXPECT_NEAR(0.3 + 1.96 * sd, d.GetUpperValue(0.95), 1e-3);
}

TEST(Distribution, Collection) {
  CDistributionCollection c(3, 5, -100, 100);
  EXPECT_EQ(3, c.GetCount());
  EXPECT_EQ(5, c.GetSize());
  for (int i = 0; i < 3; i++) {
    CCDistribution& d = c.GetDistribution(i);
    EXPECT_EQ(5, d.GetSize());
    EXPECT_EQ(-100, d.GetMin());
    EXPECT_EQ(100, d.GetMax());
    for (double p : d.vProbability) EXPECT_EQ(0.0, p);
  }
  c.GetDistribution(1).vProbability[2] = 1;
  // Each distribution must own its weights; a write to one may not show in another.
  EXPECT_EQ(0.0, c.GetDistribution(0).vProbability[2]);
  EXPECT_EQ(0, c.GetDistribution(1).GetMostLikelyValue());
  // Deleting through the grid base works.
  CDiscretization* p = new CCDistribution(3, 0, 1);
  // This needs a virtual destructor in CDiscretization; without one the delete is undefined
  // behaviour.
  delete p;
}

// A negative number of points (a resolution below 0) leaves nothing to walk:
// no value, and no read outside the empty vector.
TEST(Distribution, NegativeGrid) {
  CCDistribution d(-5, -4500, 4500);
  EXPECT_TRUE(d.vProbability.empty());
  d.SetNormal(0, 1);
  d.SetBinomialPosterior(3, 10);
  d.LogNormalize();
  EXPECT_TRUE(std::isnan(d.GetMostLikelyValue()));
  EXPECT_TRUE(std::isnan(d.GetLowerValue(0.95)));
  EXPECT_TRUE(std::isnan(d.GetUpperValue(0.95)));
}

namespace {

// The bound search step by step as defined, for comparison bit for bit.
double PlainBound(const CCDistribution& d, double c, int start, int end,
                  int step) {
  // Walks from start towards end, where end is one step past the last point. The mass begins with
  // half the first weight and grows by the mean of each two neighbours. For the upper bound the
  // same walk runs backwards with step -1.
  const std::vector<double>& p = d.vProbability;
  const double a = (1 - c) / 2;
  if (start == end) return d.IndexToValue(end - step);
  int i = start;
  double previous = 0, mass = p[size_t(i)] / 2;
  for (;;) {
    // The tail is reached between the previous knot and this one, so the value is interpolated
    // linearly. At the first point the previous knot is virtual, with mass 0.
    if (mass >= a)
      return d.IndexToValue(i - step) +
             (d.IndexToValue(i) - d.IndexToValue(i - step)) * (a - previous) /
                 (mass - previous);
    const int next = i + step;
    if (next == end) return d.IndexToValue(end - step);
    previous = mass;
    mass = mass + (p[size_t(i)] + p[size_t(next)]) / 2;
    i = next;
  }
}

}  // namespace

// Random distributions with zeros and ties on grids of awkward sizes: the
// bounds, the most likely value and the normalizations are those of the
// plain steps, bit for bit.
TEST(Distribution, SameAsPlainSteps) {
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> weight(0, 4);
  std::uniform_real_distribution<double> u(0, 1);
  for (int n : {1, 2, 3, 17, 100, 1001}) {
    for (int trial = 0; trial < 20; trial++) {
      CCDistribution d(n, -4500 + trial, 4500 - 3 * trial);
      // Odd trials use whole weights from 0 to 4, which give many ties and zeros; even trials
      // scale them to uneven fractions.
      for (double& p : d.vProbability)
        p = trial % 2 ? weight(gen) : weight(gen) * u(gen);
      std::vector<double> raw = d.vProbability;
      d.Normalize();
      // Summing in index order and multiplying by 1 / sum matter: dividing by the sum can round
      // differently.
      double sum = 0;
      for (double p : raw) sum += p;
      for (size_t j = 0; j < raw.size(); j++)
        ASSERT_EQ(sum > 0 ? raw[j] * (1 / sum) : raw[j], d.vProbability[j]);

      int k = 0;
      for (int j = n - 1; j >= 1; j--)
        if (d.vProbability[size_t(j)] > d.vProbability[size_t(k)]) k = j;
      ASSERT_EQ(d.IndexToValue(k), d.GetMostLikelyValue());

      for (double c : {0.0, 0.25, 0.5, 0.95, 0.999, 1.0, u(gen)}) {
        // With c = 1 the tail is 0, which a first weight of 0 already meets, leaving no mass to
        // interpolate over.
        const bool emptyStart = c == 1 && d.vProbability[0] == 0;
        const bool emptyEnd = c == 1 && d.vProbability[size_t(n - 1)] == 0;
        if (!emptyStart) {
          ASSERT_EQ(PlainBound(d, c, 0, n, 1), d.GetLowerValue(c))
              << n << " " << c;
        } else {
          // The plain steps divide 0 by 0 there; the bound is the first knot.
          ASSERT_EQ(d.IndexToValue(-1), d.GetLowerValue(c));
        }
        if (!emptyEnd) {
          ASSERT_EQ(PlainBound(d, c, n - 1, -1, -1), d.GetUpperValue(c))
              << n << " " << c;
        } else {
          ASSERT_EQ(d.IndexToValue(n), d.GetUpperValue(c));
        }
      }

      // Log-weights: exp(v - largest), then the normalization.
      CCDistribution l(n, 0, 1);
      for (double& v : l.vProbability) v = -50 * u(gen);
      // Forces a tie between two log-weights; with n = 1 it changes nothing.
      l.vProbability[size_t(n / 2)] = l.vProbability[0];
      std::vector<double> w = l.vProbability;
      double largest = w[0];
      for (double v : w) largest = std::max(largest, v);
      double total = 0;
      // The largest term becomes exp(0) = 1, so total is at least 1 and its reciprocal is finite.
      for (double& v : w) total += (v = std::exp(v - largest));
      l.LogNormalize();
      for (size_t j = 0; j < w.size(); j++)
        ASSERT_EQ(w[j] * (1 / total), l.vProbability[j]);
    }
  }
}
