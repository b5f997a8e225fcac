// The sequential probability ratio test of two Elo hypotheses, H0: e0 and
// H1: e1, on the counts of a match's outcomes (games or pairs of games).
//
// The log-likelihood ratio is N sum_k p_k ln(q1_k / q0_k), p_k = n_k / N,
// where each q is the distribution on the same outcomes that maximizes
// sum_k n_k ln q_k subject to sum_k q_k = 1 and the hypothesis:
//   logistic:   sum_k q_k a_k = 1 / (1 + 10^(-e/400));
//   normalized: mu_q - 1/2 = t sigma_q, t = e ln 10 / 800 for games and
//               sqrt(2) e ln 10 / 800 for pairs.
// A zero count is replaced by 0.001 (N is the sum of the replaced counts),
// so that every q_k is positive.
#ifndef ELORATE_SPRT_H
#define ELORATE_SPRT_H

#include <vector>

#include "match/MatchStatistics.h"

enum class EEloModel { Logistic, Normalized };

// "logistic" or "normalized".
const char* EloModelName(EEloModel model);
// Reads one of those names; false (model unchanged) for any other text.
bool ParseEloModel(const char* name, EEloModel& model);

struct CSprtTest {
  double elo0;
  double elo1;
  double alpha;
  double beta;
  EEloModel model;
};

enum class ESprtVerdict { Continue, AcceptH0, AcceptH1 };

struct CSprtResult {
  double llr;
  double lowerBound;  // ln(beta / (1 - alpha))
  double upperBound;  // ln((1 - beta) / alpha)
  // The LLR as a percentage of the bound it moves toward: the upper one
  // when it is positive, else the lower one.
  double percent;
  ESprtVerdict verdict;
};

// "H1 accepted", "H0 accepted" or "continue".
const char* VerdictText(ESprtVerdict verdict);

CSprtResult RunSprt(const COutcomeCounts& outcomes, const CSprtTest& test);

// The log-likelihood ratio of e1 against e0 under the model.
double LogLikelihoodRatio(const COutcomeCounts& outcomes, double elo0,
                          double elo1, EEloModel model);

// The constrained maxima themselves, for a distribution p of positive
// probabilities on the scores a.
// The q of mean `mean` (strictly between the smallest and largest score).
std::vector<double> MostLikelyWithMean(const std::vector<double>& p,
                                       const std::vector<double>& a,
                                       double mean);
// The q whose mean less 1/2 is t times its standard deviation.
std::vector<double> MostLikelyWithTValue(const std::vector<double>& p,
                                         const std::vector<double>& a,
                                         double t);

#endif
