/*
 * Builds a fresh gridded normal on each call, then queries it.
 */
#include "distribution/NormInv.h"

#include "distribution/CCDistribution.h"

double NormInv(double c) {
  CCDistribution normal(1000, -10.0, 10.0);
  normal.SetNormal(0, 1);
  return normal.GetUpperValue(c);
}
