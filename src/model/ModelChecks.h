// Checks of a fitted model against its games, computed apart from their
// printing: observed against predicted results by rating difference, the
// draw rate by the level of the players, one pair's own record and fit, and
// what a prior makes of lopsided scores. Rating differences are on the
// model's scale (White's rating minus Black's).
#ifndef ELORATE_MODELCHECKS_H
#define ELORATE_MODELCHECKS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/CCondensedResult.h"

class CBradleyTerry;
class CCondensedResults;
class CResultSet;

// The games of one interval of rating differences. Rates are fractions of
// the interval's games; the bounds are those of a normal confidence interval
// of each rate; the shares are each interval's part of the sum over all
// intervals (0 when that sum is 0).
struct CResultInterval {
  double MeanDelta;
  uint64_t Games;
  double LossRate, DrawRate, WinRate;  // Black wins, draws, White wins
  double Score;                        // White's: wins and half the draws
  double PredictedLoss, PredictedDraw, PredictedWin;  // means of the model's
  double PredictedScore;
  double Logistic;  // mean expected score of White without draws
  double LossLow, DrawLow, WinLow;
  double LossHigh, DrawHigh, WinHigh;
  double WinLossShare;     // of win rate times loss rate
  double DrawSquareShare;  // of the draw rate squared
  double DrawShare;        // of the draw rate
};

// The games in `intervals` intervals of equal width over
// (-maxDifference, maxDifference), the ones holding games in increasing
// order. Needs intervals >= 0 and a finite maxDifference > 0.
std::vector<CResultInterval> ResultIntervals(const CResultSet& rs,
                                             const CBradleyTerry& model,
                                             int intervals,
                                             double maxDifference,
                                             double confidence);

// n games between players of close ratings, with their draw rate and the
// bounds of its posterior under a uniform prior.
struct CDrawRateGroup {
  double MeanRating;  // of the players of the group's games
  int Draws;
  int Games;
  double DrawRate;
  double Lower, Upper;
};

// The games whose players are less than maxDifference apart, from the
// strongest pairs (highest sum of ratings) to the weakest.
class CDrawRatePlot {
 public:
  CDrawRatePlot(const CResultSet& rs, const std::vector<double>& velo,
                double maxDifference);

  size_t GetKeptGames() const { return vKept.size(); }
  size_t CountGroups(int gamesPerGroup) const;
  // Consecutive groups of gamesPerGroup (> 0) games; the weakest games
  // that fill no group are left out. The posteriors are taken on a grid of
  // resolution (>= 1) points.
  std::vector<CDrawRateGroup> Groups(int gamesPerGroup, int resolution,
                                     double confidence) const;

 private:
  struct CKeptGame {
    double Key;  // sum of the players' ratings
    uint32_t Position;
    bool fDraw;
  };
  std::vector<CKeptGame> vKept;
};

// Players i and j on their own.
struct CPairStatistics {
  unsigned Games;           // between the two, either colour
  CCondensedResult Counts;  // seen from i: _ij when i had White
  bool fFitted;             // OwnDifference was computed
  // Rating of i minus rating of j that their own games, with their share
  // of the virtual draws of withPrior, give under the model's advantage and
  // draw Elo.
  double OwnDifference;
};

CPairStatistics PairStatistics(const CResultSet& rs,
                               const CCondensedResults& withPrior,
                               const CBradleyTerry& model, int i, int j);

// A share of the games' results, observed and as the model expects it. The
// standard error is that of the observed share if the model were right:
// the square root of the sum of each game's variance, over the games.
struct CResultShare {
  double Observed;
  double Expected;
  double StandardError;
};

// The draws and White's points over every game of rs, against the model's
// probabilities for each game (a draw counting half a point).
struct CResultShares {
  unsigned Games;
  CResultShare Draws;
  CResultShare WhiteScore;
};

CResultShares ResultShares(const CResultSet& rs, const CBradleyTerry& model);

// Whether the model misses the observed share by more than three standard
// errors and more than five percentage points: too far for chance, and far
// enough to matter.
bool IsShareImplausible(const CResultShare& share);

// Rating differences that scores of 1-0 up to 5-0 between two players give
// under the prior and the advantage and draw Elo given.
std::vector<double> PriorPreview(float prior, double eloAdvantage,
                                 double eloDraw);

#endif
