// One distribution per player, all over the same grid.
#ifndef ELORATE_CDISTRIBUTIONCOLLECTION_H
#define ELORATE_CDISTRIBUTIONCOLLECTION_H

#include <memory>
#include <vector>

#include "distribution/CCDistribution.h"
#include "distribution/CDiscretization.h"

// Owns its distributions through unique pointers, so it cannot be copied. Each one carries its own
// size and limits, equal to those of the collection.
class CDistributionCollection : public CDiscretization {
 public:
  CDistributionCollection(int count, int size, double min, double max);
  ~CDistributionCollection() override;
  CDistributionCollection(const CDistributionCollection&) = delete;
  CDistributionCollection& operator=(const CDistributionCollection&) = delete;

  int GetCount() const { return Count; }
  // The index must lie in 0 ... Count - 1, as it is not checked; the reference is valid only while
  // the collection lives.
  CCDistribution& GetDistribution(int i) { return *tpDistribution[i]; }
  const CCDistribution& GetDistribution(int i) const {
    return *tpDistribution[i];
  }

 private:
  int Count;
  std::vector<std::unique_ptr<CCDistribution>> tpDistribution;
};

#endif
