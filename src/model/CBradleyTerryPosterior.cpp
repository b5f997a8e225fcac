// Posterior distributions of one quantity of the model, the rest held at its
// current value. Each log-likelihood is computed by a scratch model over the
// same data that carries the moved values, so the arithmetic is that of
// LogLikelihood and this model's ratings and parameters are never written.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/LogCutoff.h"
#include "distribution/CCDistribution.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/RatingAnchor.h"

namespace {

const double LogZero = -std::numeric_limits<double>::infinity();

// The grid point nearest to x, within the grid.
int NearestIndex(const CCDistribution& d, double x) {
  const double k = (x - d.GetMin()) / (d.GetMax() - d.GetMin()) * d.GetSize();
  if (!(k >= 0)) return 0;  // also when x is not a number
  return int(std::min(k, double(d.GetSize() - 1)));
}

// Writes value(k), the log-likelihood at point k, into every entry. Each
// point costs a pass over games, and with many games most of the grid lies
// far out in the tails. When the log-likelihood is concave along the grid
// (with a positive draw Elo every result's probability is log-concave in
// the ratings and in both parameters), the walk goes out from the point
// nearest to start, and on each side stops at the first point that is
// lower than its neighbour towards start and more than LogCutoff below the
// largest value met: the points beyond are lower still and get minus
// infinity, which yields the same probabilities as computing them.
// A point of minus infinity ends nothing: far out, a draw probability
// computed as one minus the two wins rounds to 0 at some points and not at
// their neighbours, and the values beyond may still weigh something.
template <class F>
void FillLogLikelihoods(CCDistribution& d, double start, bool concave,
                        F value) {
  std::vector<double>& v = d.vProbability;
  const int size = int(v.size());
  if (!concave || size == 0) {
    for (int k = size; --k >= 0;) v[k] = value(k);
    return;
  }
  const double minusInfinity = -std::numeric_limits<double>::infinity();
  const int s = NearestIndex(d, start);
  double largest = v[s] = value(s);
  auto settled = [&](int k, int previous) {
    v[k] = value(k);
    largest = std::max(largest, v[k]);
    return v[k] > minusInfinity && v[k] < v[previous] &&
           v[k] < largest - LogCutoff;
  };
  int k = s + 1;
  while (k < size && !settled(k, k - 1)) k++;
  while (++k < size) v[k] = minusInfinity;
  k = s - 1;
  while (k >= 0 && !settled(k, k + 1)) k--;
  while (--k >= 0) v[k] = minusInfinity;
}

}  // namespace

void CBradleyTerry::GetPlayerDist(int player,
                                  CCDistribution& distribution) const {
  const int n = GetPlayers();
  CBradleyTerry scratch(crs);
  scratch.velo = velo;
  scratch.eloAdvantage = eloAdvantage;
  scratch.eloDraw = eloDraw;

  // A player of a group placed by anchors moves alone, a loose anchor
  // weighed by his prior; a fixed anchor stays where he is.
  const CAnchorRoles roles = FindAnchorRoles(crs, vAnchor);
  const bool fPlaced = roles.vAnchoredGroup[player] != 0;
  const double precision = roles.vPrecision[player];
  if (roles.vFixed[player]) {
    const int at = NearestIndex(distribution, velo[player]);
    for (int k = distribution.GetSize(); --k >= 0;)
      distribution.vProbability[k] = k == at ? 0 : LogZero;
    distribution.LogNormalize();
    return;
  }

  // Only the player's opponents enter his log-likelihood, so only their
  // shifted ratings are written; the others would get the same shift.
  auto value = [&](int k) {
    const double x = distribution.IndexToValue(k);
    if (fPlaced) {
      const double d = x - roles.vMean[player];
      scratch.velo[player] = x;
      return scratch.LogLikelihood(player) - precision * d * d / 2;
    }
    if (n > 1)
      for (int e = crs.GetOpponents(player); --e >= 0;) {
        const int j = crs.GetResult(player, e).Opponent;
        if (j != player)
          scratch.velo[j] = velo[j] - (x - velo[player]) / (n - 1);
      }
    scratch.velo[player] = x;
    return scratch.LogLikelihood(player);
  };
  FillLogLikelihoods(distribution, velo[player], eloDraw > 0, value);
  distribution.LogNormalize();
}

void CBradleyTerry::GetDrawEloDist(CCDistribution& distribution) const {
  CBradleyTerry scratch(crs);
  scratch.velo = velo;
  scratch.eloAdvantage = eloAdvantage;
  auto value = [&](int k) {
    scratch.eloDraw = distribution.IndexToValue(k);
    return scratch.LogLikelihood();
  };
  FillLogLikelihoods(distribution, eloDraw, distribution.IndexToValue(0) > 0,
                     value);
  distribution.LogNormalize();
}

void CBradleyTerry::GetAdvantageDist(CCDistribution& distribution) const {
  CBradleyTerry scratch(crs);
  scratch.velo = velo;
  scratch.eloDraw = eloDraw;
  auto value = [&](int k) {
    scratch.eloAdvantage = distribution.IndexToValue(k);
    return scratch.LogLikelihood();
  };
  FillLogLikelihoods(distribution, eloAdvantage, eloDraw > 0, value);
  distribution.LogNormalize();
}
