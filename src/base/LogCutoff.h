// How far below the largest log-likelihood a value stops counting.
#ifndef ELORATE_LOGCUTOFF_H
#define ELORATE_LOGCUTOFF_H

// exp(-LogCutoff) is 0 in double precision: a likelihood whose logarithm
// lies that far below the largest one weighs exactly 0 beside it, so it need
// not be computed.
constexpr double LogCutoff = 800;

#endif
