// The figures of a match from the counts of its outcomes: the score, its
// Elo with an interval, the normalized Elo and the likelihood of
// superiority. Games score 1, 1/2 and 0; pairs of games 0, 1/4, 1/2, 3/4
// and 1 (the mean of their two games). A figure that is undefined (score 0
// or 1, an interval end outside (0, 1), a standard deviation of 0, no
// outcome) is NaN.
#ifndef ELORATE_MATCHSTATISTICS_H
#define ELORATE_MATCHSTATISTICS_H

#include <vector>

// Outcomes of one kind, counted: count[k] outcomes of score[k].
struct COutcomeCounts {
  std::vector<double> count;
  std::vector<double> score;
  bool fPairs;  // pairs of games, not single games
};

struct CMatchCounts;
// Losses, draws, wins of the counts' games.
COutcomeCounts GameOutcomeCounts(const CMatchCounts& counts);
// LL, LD, WL+DD, WD, WW of the counts' pairs.
COutcomeCounts PairOutcomeCounts(const CMatchCounts& counts);

struct CScoreFigures {
  double n;         // games or pairs
  double score;     // s, the mean score
  double variance;  // v, of one outcome
  double error;     // se = sqrt(v / n)
  double elo;       // Elo(s)
  double eloLow;    // Elo(s - z se)
  double eloHigh;   // Elo(s + z se)
  double eloError;  // half the interval's width
  double nelo;      // (s - 1/2) / sigma * 800 / ln 10
  double neloError;
  double los;  // Phi((s - 1/2) / se)
};

// z is the normal quantile of the interval (NormalQuantile((1 + c) / 2)).
CScoreFigures ComputeScoreFigures(const COutcomeCounts& outcomes, double z);

// -400 log10(1/x - 1); NaN outside (0, 1).
double EloOfScore(double x);
// The standard normal distribution function and its quantile (p in (0, 1),
// solved to adjacent doubles).
double NormalCdf(double x);
double NormalQuantile(double p);

#endif
