// Probabilities at the points of a grid; before LogNormalize, the natural
// logarithms of unnormalized weights.
#ifndef ELORATE_CDISTRIBUTION_H
#define ELORATE_CDISTRIBUTION_H

#include <vector>

class CDistribution {
 public:
  explicit CDistribution(int size) : vProbability(size > 0 ? size : 0, 0.0) {}

  void Reset();
  // Scales the entries to sum 1; a sum that is not positive leaves them.
  void Normalize();
  // Turns log-weights into probabilities summing to 1.
  void LogNormalize();

  std::vector<double> vProbability;
};

#endif
