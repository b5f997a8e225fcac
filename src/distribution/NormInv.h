// Two-sided quantile of the standard normal distribution.
#ifndef ELORATE_NORMINV_H
#define ELORATE_NORMINV_H

// z such that a standard normal variable lies in [-z, z] with probability c,
// as seen on a grid of 1000 points over [-10, 10].
double NormInv(double c);

#endif
