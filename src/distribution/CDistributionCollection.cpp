/*
 * Builds and releases one separately allocated distribution per index; with a count of zero or
 * less the vector is empty and both loops do nothing.
 */
#include "distribution/CDistributionCollection.h"

CDistributionCollection::CDistributionCollection(int count, int size,
                                                 double min, double max)
    : CDiscretization(size, min, max),
      Count(count),
      tpDistribution(count > 0 ? count : 0) {
  for (int i = Count; --i >= 0;)
    tpDistribution[i].reset(new CCDistribution(size, min, max));
}

CDistributionCollection::~CDistributionCollection() {
  for (int i = Count; --i >= 0;) tpDistribution[i].reset();
}
