// Intervals by the bootstrap: the game units of a set (colour-swapped
// pairs, and unpaired games) drawn with replacement, the ratings fitted
// again on each resample as the last fit fitted them, and each player's
// bounds read from the spread of his ratings over the resamples.
//
// Resample k draws as many units as there are, unit NewValue() % U of a
// CRandom<uint32_t> seeded with seed + k (modulo 2^32): each resample
// depends on its number alone, so the resamples may run on any number of
// threads and give the same ratings.
#ifndef ELORATE_BOOTSTRAP_H
#define ELORATE_BOOTSTRAP_H

#include <cstdint>
#include <vector>

#include "model/RatingAnchor.h"
#include "results/CResultSet.h"
#include "results/GamePairs.h"

// How a fit is repeated on a resample, and how its ratings are shown.
struct CRefitSettings {
  bool fELOstat = false;  // the ELOstat iteration; else mm with the flags
  int fAdvantage = 0;     // mm fits the advantage
  int fDraw = 0;          // mm fits the draw Elo
  float Prior = 0;        // virtual draws per player of mm
  // The values mm holds when it does not fit them.
  double eloAdvantage = 0;
  double eloDraw = 0;
  // mm's anchors, on the displayed scale: with anchors, mm's ratings are
  // fitted again under them (see CBradleyTerry::FitAnchored).
  std::vector<CRatingAnchor> vAnchor;
  double Offset = 0;  // added to every rating shown
  // The scale shown over the one the fit set: 1 unless "scale" changed it
  // after the fit.
  double ScaleFactor = 1;
};

// The scale the fit sets itself: mm's from its draw Elo, 1 for ELOstat.
double FitScale(const CRefitSettings& settings);

// The ratings shown after fitting the games of rs with the settings, the
// scale taken from the fit's draw Elo as mm takes it (1 for ELOstat); NaN
// for a player without games in rs.
struct CRefit {
  std::vector<double> vRating;
  bool fConverged;
  // With anchors, the players whose group in rs holds an anchor; else
  // empty.
  std::vector<char> vAnchoredGroup;
};
CRefit RefitRatings(const CResultSet& rs, const CRefitSettings& settings);

// The games of units.size() units drawn with replacement by a generator of
// that seed, each unit's games in their order; the set keeps the players
// of rs.
CResultSet ResampleUnits(const CResultSet& rs,
                         const std::vector<CGameUnit>& units, uint32_t seed);

// The nearest-rank quantile q of m sorted values: the value at rank
// ceil(q m) (from 1), at least rank 1. The product q m is taken as an
// integer when it is one but for rounding, so that 0.975 of 1000 values
// is the 975th.
double NearestRankQuantile(const std::vector<double>& vSorted, double q);

// Distances from the fitted ratings down to and up to the bounds, on the
// displayed scale; NaN (no interval) for a player rated in fewer than half
// of the resamples, and for a side whose bound is infinite.
struct CBootstrapIntervals {
  std::vector<double> vLower;
  std::vector<double> vUpper;
};

class CBootstrap {
 public:
  CBootstrap(const CResultSet& rs, CRefitSettings settings, uint32_t seed,
             int resamples);

  int GetUnits() const { return int(vUnit.size()); }
  int GetResamples() const { return int(vvRating.size()); }
  int GetDone() const { return Done; }
  int CountUnconverged() const { return Unconverged; }

  // Fits the next count resamples (fewer at the end) on at most threads
  // threads, each resample one task. An exception of a fit (an
  // interruption) leaves the resamples done before as they were.
  void RunNext(int count, unsigned threads);

  // The intervals of the given confidence around the fitted (displayed)
  // ratings, from the resamples done, each player's ratings over those in
  // which he has games.
  CBootstrapIntervals Intervals(const std::vector<double>& vFitted,
                                double confidence) const;

 private:
  const CResultSet& ResultSet;
  const CRefitSettings Settings;
  const uint32_t Seed;
  const std::vector<CGameUnit> vUnit;
  // With anchors, the players whose group in the set holds one: in a
  // resample where it holds none, the anchors do not place them.
  const std::vector<char> vAnchoredInSet;
  std::vector<std::vector<double>> vvRating;  // by resample, then player
  int Done;
  int Unconverged;
};

#endif
