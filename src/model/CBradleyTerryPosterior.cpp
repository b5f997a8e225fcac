// Posterior distributions of one quantity of the model, the rest held at its
// current value. Each log-likelihood is computed by a scratch model over the
// same data that carries the moved values, so the arithmetic is that of
// LogLikelihood and this model's ratings and parameters are never written.
#include <cstddef>

#include "distribution/CCDistribution.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"

void CBradleyTerry::GetPlayerDist(int player,
                                  CCDistribution& distribution) const {
  const int n = GetPlayers();
  CBradleyTerry scratch(crs);
  scratch.velo = velo;
  scratch.eloAdvantage = eloAdvantage;
  scratch.eloDraw = eloDraw;

  // Only the player's opponents enter his log-likelihood, so only their
  // shifted ratings are written; the others would get the same shift.
  for (std::size_t k = distribution.vProbability.size(); k-- > 0;) {
    const double x = distribution.IndexToValue(int(k));
    if (n > 1)
      for (int e = crs.GetOpponents(player); --e >= 0;) {
        const int j = crs.GetResult(player, e).Opponent;
        if (j != player) scratch.velo[j] = velo[j] - (x - velo[player]) / (n - 1);
      }
    scratch.velo[player] = x;
    distribution.vProbability[k] = scratch.LogLikelihood(player);
  }
  distribution.LogNormalize();
}

void CBradleyTerry::GetDrawEloDist(CCDistribution& distribution) const {
  CBradleyTerry scratch(crs);
  scratch.velo = velo;
  scratch.eloAdvantage = eloAdvantage;
  for (std::size_t k = distribution.vProbability.size(); k-- > 0;) {
    scratch.eloDraw = distribution.IndexToValue(int(k));
    distribution.vProbability[k] = scratch.LogLikelihood();
  }
  distribution.LogNormalize();
}

void CBradleyTerry::GetAdvantageDist(CCDistribution& distribution) const {
  CBradleyTerry scratch(crs);
  scratch.velo = velo;
  scratch.eloDraw = eloDraw;
  for (std::size_t k = distribution.vProbability.size(); k-- > 0;) {
    scratch.eloAdvantage = distribution.IndexToValue(int(k));
    distribution.vProbability[k] = scratch.LogLikelihood();
  }
  distribution.LogNormalize();
}
