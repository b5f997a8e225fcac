#include "distribution/CDistribution.h"

#include <algorithm>
#include <cmath>

void CDistribution::Reset() {
  std::fill(vProbability.begin(), vProbability.end(), 0.0);
}

void CDistribution::Normalize() {
  double sum = 0;
  for (double p : vProbability) sum += p;
  if (sum > 0) {
    const double factor = 1 / sum;
    for (double& p : vProbability) p *= factor;
  }
}

// The largest weight becomes exactly 1 before the scaling. Entries equal to
// the largest one get 1 even when it is infinite, so that log-weights that
// are all minus infinity give the uniform distribution rather than NaNs.
void CDistribution::LogNormalize() {
  if (vProbability.empty()) return;
  double largest = vProbability[0];
  for (double v : vProbability)
    if (v > largest) largest = v;
  for (double& v : vProbability) v = v == largest ? 1.0 : std::exp(v - largest);
  Normalize();
}
