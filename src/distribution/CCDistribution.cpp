#include "distribution/CCDistribution.h"

#include <cmath>
#include <limits>

double CCDistribution::GetMostLikelyValue() const {
  if (vProbability.empty()) return std::numeric_limits<double>::quiet_NaN();
  int k = 0;
  double best = vProbability[0];
  for (int j = Size; --j >= 1;)
    if (vProbability[j] > best) {
      best = vProbability[j];
      k = j;
    }
  return IndexToValue(k);
}

// The cumulative mass is linear between adjacent points; before the first
// point visited it starts from 0 at the virtual point half a cell outside
// the interval.
double CCDistribution::GetBoundValue(double c, int start, int end,
                                     int step) const {
  const double tail = (1 - c) / 2;
  if (start == end) return IndexToValue(end - step);
  // A negative number of points: there is nothing to walk.
  if (Size < 0) return std::numeric_limits<double>::quiet_NaN();
  int i = start;
  double previous = 0;
  double mass = vProbability[i] / 2;
  for (;;) {
    if (mass >= tail) {
      const double x0 = IndexToValue(i - step);
      // No mass between the two knots (a tail of 0 before any probability):
      // the bound is the knot where the cumulative leaves 0.
      if (!(mass > previous)) return x0;
      return x0 +
             (IndexToValue(i) - x0) * (tail - previous) / (mass - previous);
    }
    const int next = i + step;
    if (next == end) return IndexToValue(end - step);
    previous = mass;
    mass += (vProbability[i] + vProbability[next]) / 2;
    i = next;
  }
}

void CCDistribution::SetNormal(double mean, double deviation) {
  for (int j = Size; --j >= 0;) {
    const double x = (IndexToValue(j) - mean) / deviation;
    vProbability[j] = std::exp(-x * x / 2);
  }
  Normalize();
}

// Long series underflow x^w (1 - x)^(n - w) at every point; the weights are
// then taken from their logarithms instead, which keeps the shape.
void CCDistribution::SetBinomialPosterior(int w, int n) {
  double largest = 0;
  for (int j = Size; --j >= 0;) {
    const double x = IndexToValue(j);
    vProbability[j] = std::pow(x, w) * std::pow(1 - x, n - w);
    if (vProbability[j] > largest) largest = vProbability[j];
  }
  if (!(largest < 1e-200)) {
    Normalize();
    return;
  }
  for (int j = Size; --j >= 0;) {
    const double x = IndexToValue(j);
    double v = -std::numeric_limits<double>::infinity();
    if (x > 0 && x < 1) {
      v = 0;
      if (w != 0) v += w * std::log(x);
      if (n - w != 0) v += (n - w) * std::log(1 - x);
    }
    vProbability[j] = v;
  }
  LogNormalize();
}
