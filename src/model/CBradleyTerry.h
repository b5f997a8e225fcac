// The rating model: Bradley-Terry with draws (the draw Elo) and an advantage
// for White, fitted to condensed results by minorization-maximization, and
// the simpler ELOstat iteration.
#ifndef ELORATE_CBRADLEYTERRY_H
#define ELORATE_CBRADLEYTERRY_H

#include <iosfwd>
#include <vector>

#include "model/CMatrix.h"
#include "model/RatingAnchor.h"

class CCDistribution;
class CCondensedResults;

// How a fit ended: converged, or stopped at its iteration limit with the
// largest change of its last iteration still above the tolerance.
struct CFitOutcome {
  bool fConverged;
  int Iterations;
  double LastChange;
};

class CBradleyTerry {
 public:
  // Iterations after which a fit stops, converged or not.
  static constexpr int MaxIterations = 10000;

  explicit CBradleyTerry(const CCondensedResults& results);
  CBradleyTerry(const CBradleyTerry&) = delete;
  CBradleyTerry& operator=(const CBradleyTerry&) = delete;

  int GetPlayers() const;

  // delta: White's rating minus Black's, Elo.
  static double Probability(double x);  // 1 / (1 + 10^(x/400))
  double WinProbability(double delta) const;
  double LossProbability(double delta) const;
  double DrawProbability(double delta) const;
  // Result codes: 0 Black wins, 1 draw, anything else White wins.
  double ResultProbability(double delta, int result) const;

  // Refreshes thetaW, thetaD and the strengths from the Elo values.
  void ConvertEloToGamma() const;
  static double GetDifference(int n, const double* pd1, const double* pd2);

  // Fits the ratings, and the advantage (fThetaW) and the draw Elo
  // (fThetaD) when asked; every hundredth iteration is reported on
  // *pProgress, when given.
  CFitOutcome MinorizationMaximization(int fThetaW, int fThetaD, double epsilon,
                                       std::ostream* pProgress = nullptr);
  // Ratings by the ELOstat iteration; the number of iterations it took to
  // converge is written to *pProgress, when given. A two-way swing settled
  // at the limit counts as converged when its settled ratings are a fixed
  // point.
  CFitOutcome ELOstat(double epsilon, std::ostream* pProgress = nullptr);
  // The ratings of the groups that hold an anchor, fitted again with the
  // advantage and the draw Elo held: the maximum of the posterior under the
  // anchors (not centred); the other groups keep their ratings. The anchors
  // stay with the fit (vAnchor) for its intervals, until an unanchored fit.
  CFitOutcome FitAnchored(const std::vector<CRatingAnchor>& anchors,
                          double epsilon, std::ostream* pProgress = nullptr);

  double LogLikelihood() const;
  double LogLikelihood(int player) const;  // the games of one player

  // Posteriors under a flat prior over the distribution's grid, everything
  // else at its current value: one player's rating (the others shifted
  // equally so that the ratings keep their sum), the draw Elo, the
  // advantage. They work on a scratch copy: the model is left untouched.
  void GetPlayerDist(int player, CCDistribution& distribution) const;
  void GetDrawEloDist(CCDistribution& distribution) const;
  void GetAdvantageDist(CCDistribution& distribution) const;

  // Uncertainty, in Elo: variance from the diagonal of the information
  // matrix, the full covariance into mCovariance (group by group when the
  // players form separate groups: NaN across them), the likelihood of
  // superiority into mLOS (needs mCovariance; NaN across groups, and for a
  // player without games, who is in none), and the 95% distances below
  // and above each rating of the ELOstat method.
  void GetVariance(double* pdVariance) const;
  // Each on `threads` threads, with the same result for any number.
  void ComputeCovariance(unsigned threads = 1);
  // The same covariance into another matrix, mCovariance left as it is.
  void ComputeCovariance(CMatrix& mResult, unsigned threads = 1) const;
  void ComputeLikelihoodOfSuperiority(unsigned threads = 1);
  // Probability that player i is stronger than player j (i != j), from the
  // covariance given; the same for (i, j) and (j, i) whatever their order.
  double LikelihoodOfSuperiority(const CMatrix& mCov, int i, int j) const;
  void ELOstatIntervals(double* pdLower, double* pdUpper) const;

 private:
  const CCondensedResults& crs;

 public:
  std::vector<double> velo;  // rating of each player
  double eloAdvantage;
  double eloDraw;
  CMatrix mCovariance;
  CMatrix mLOS;
  // The anchors of the last fit: fixed ones are known exactly, loose ones
  // add their prior to the information; none after an unanchored fit.
  std::vector<CRatingAnchor> vAnchor;

 private:
  mutable std::vector<double> vGamma1;
  mutable std::vector<double> vGamma2;
  mutable double* pdGamma;      // current strengths
  mutable double* pdNextGamma;  // the next ones, during a sweep
  mutable double thetaW;
  mutable double thetaD;

  // The sums of the counts that stay the same through a fit: each player's
  // numerator of his strength update, and those of thetaW and thetaD.
  std::vector<double> vGammaNumerator;
  double ThetaWNumerator = 0;
  double ThetaDDraws = 0;

  void SumFitCounts();
  void UpdateGammas();
  double UpdateThetaW() const;
  double UpdateThetaD() const;
  double PairCurvature(int player, int k) const;
  // Adds to W and D the terms of the player's games in the minorizer
  // W ln(gamma) - D gamma of the log-likelihood, at the current strengths.
  void AddMinorizer(int player, double& W, double& D) const;
  // The same for entry k of the player's opponent list alone.
  void AddPairMinorizer(int player, int k, double& W, double& D) const;
  // Newton's method on the log-posterior of one anchored group's free
  // players (vFree), from the ratings vx (Elo, every player), the other
  // players held; true once a step moves no strength by epsilon.
  bool PolishAnchoredGroup(const std::vector<int>& vFree,
                           const CAnchorRoles& roles, double epsilon,
                           std::vector<double>& vx) const;
  double GroupLogPosterior(const std::vector<int>& vFree,
                           const CAnchorRoles& roles,
                           const std::vector<double>& vx) const;
  static void WriteFitProgress(std::ostream& progress, int iteration,
                               double diff);
  void CentreRatings();
  void SettleOscillation(const double* pdOld, double* pdNew);
  double ELOstatSweep(const double* pdOld, double* pdNew) const;
};

#endif
