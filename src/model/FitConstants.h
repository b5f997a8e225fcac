// Numbers shared by the model and the commands that run it.
#ifndef ELORATE_FITCONSTANTS_H
#define ELORATE_FITCONSTANTS_H

// Every fit run by the rating commands stops once no strength (or fitted
// parameter) moves by this much relative to its value.
constexpr double FitTolerance = 0.00001;

// Two-sided 95% quantile of the standard normal distribution, to the five
// decimals the ELOstat method uses for its intervals.
constexpr double NormalQuantile95 = 1.95996;

#endif
