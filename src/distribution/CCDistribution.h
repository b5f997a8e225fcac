// A distribution over a grid, with its most likely value and the bounds of
// central confidence intervals.
#ifndef ELORATE_CCDISTRIBUTION_H
#define ELORATE_CCDISTRIBUTION_H

#include "distribution/CDiscretization.h"
#include "distribution/CDistribution.h"

class CCDistribution : public CDiscretization, public CDistribution {
 public:
  CCDistribution(int size, double min, double max)
      : CDiscretization(size, min, max), CDistribution(size) {}

  // Value of the most probable point; on ties point 0, else the highest.
  double GetMostLikelyValue() const;
  // Where the cumulative mass, walked from start towards end with each
  // point's probability split in halves around it, reaches (1 - c) / 2.
  double GetBoundValue(double c, int start, int end, int step) const;
  double GetLowerValue(double c) const { return GetBoundValue(c, 0, Size, 1); }
  double GetUpperValue(double c) const {
    return GetBoundValue(c, Size - 1, -1, -1);
  }

  // Weights exp(-((x - mean) / deviation)^2 / 2), normalized.
  void SetNormal(double mean, double deviation);
  // Weights x^w (1 - x)^(n - w), normalized: the posterior of a rate after
  // w successes in n trials under a uniform prior.
  void SetBinomialPosterior(int w, int n);
};

#endif
