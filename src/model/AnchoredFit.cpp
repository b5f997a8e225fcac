// The fit of the ratings with anchors: the advantage and the draw Elo held,
// fixed anchors held at their rating, loose anchors drawn towards theirs by
// a normal prior, the maximum of the posterior found by minorization-
// maximization.
#include <algorithm>
#include <cmath>

#include "base/Interrupt.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/PlayerGroups.h"
#include "model/RatingAnchor.h"

namespace {

// Elo per unit of ln(strength): 400 / ln 10.
const double EloPerLog = 173.71779276130072;

// The rating x that maximizes the minorizer W ln(g) - D g of the games plus
// the prior -(x - mean)^2 / (2 sd^2), where g = e^(x / EloPerLog). The
// derivative falls from >= 0 at lo to <= 0 at hi, so Newton's steps are
// kept inside that bracket, which they narrow.
double MaximizeWithPrior(double W, double D, double mean, double sd,
                         double start) {
  const double c = EloPerLog, v = sd * sd;
  double lo = mean - D * std::exp(mean / c) * v / c;
  double hi = mean + W * v / c;
  double x = std::min(std::max(start, lo), hi);
  for (int k = 0; k < 100 && hi - lo > 1e-12 * (1 + std::fabs(x)); k++) {
    const double e = D * std::exp(x / c) / c;
    const double slope = W / c - e - (x - mean) / v;
    if (slope > 0)
      lo = x;
    else
      hi = x;
    const double next = x + slope / (e / c + 1 / v);
    x = next > lo && next < hi ? next : (lo + hi) / 2;
    if (std::fabs(slope) < 1e-12) break;
  }
  return x;
}

}  // namespace

CAnchorRoles FindAnchorRoles(const CCondensedResults& crs,
                             const std::vector<CRatingAnchor>& vAnchor) {
  const int n = crs.GetPlayers();
  CAnchorRoles roles;
  roles.vAnchoredGroup.assign(n, 0);
  roles.vFixed.assign(n, 0);
  roles.vMean.assign(n, 0.0);
  roles.vPrecision.assign(n, 0.0);
  if (vAnchor.empty()) return roles;
  const CPlayerGroups groups = FindPlayerGroups(crs);
  std::vector<char> vGroupAnchored(groups.GetGroups(), 0);
  for (const CRatingAnchor& a : vAnchor) {
    const int g = groups.vGroup[a.Player];
    if (g >= 0) vGroupAnchored[g] = 1;
    roles.vAnchoredGroup[a.Player] = 1;  // also a player without games
    roles.vFixed[a.Player] = a.IsFixed();
    roles.vMean[a.Player] = a.Mean;
    roles.vPrecision[a.Player] = a.IsFixed() ? 0 : 1 / (a.Sd * a.Sd);
  }
  for (int i = 0; i < n; i++)
    if (groups.vGroup[i] >= 0 && vGroupAnchored[groups.vGroup[i]])
      roles.vAnchoredGroup[i] = 1;
  return roles;
}

// Each group with an anchor is first moved as a whole towards its anchors,
// a start near the end; then every free player of those groups is set in
// turn to the maximum of his minorizer (the games' one of the MM fit, plus
// his prior when he is a loose anchor), the others' newest strengths used.
// Each step raises the posterior. The ratings of the other groups stay.
CFitOutcome CBradleyTerry::FitAnchored(
    const std::vector<CRatingAnchor>& anchors, double epsilon,
    std::ostream* pProgress) {
  const int n = GetPlayers();
  const CAnchorRoles roles = FindAnchorRoles(crs, anchors);
  const CPlayerGroups groups = FindPlayerGroups(crs);
  std::vector<double> vShift(groups.GetGroups(), 0.0);
  std::vector<double> vWeight(groups.GetGroups(), 0.0);
  for (const CRatingAnchor& a : anchors) {
    const int g = groups.vGroup[a.Player];
    if (g < 0 || !std::isfinite(velo[a.Player])) continue;
    vShift[g] += a.Mean - velo[a.Player];
    vWeight[g] += 1;
  }
  std::vector<double> vx(velo);
  for (int i = 0; i < n; i++) {
    const int g = groups.vGroup[i];
    if (roles.vFixed[i] || (g < 0 && roles.vAnchoredGroup[i]))
      vx[i] = roles.vMean[i];
    else if (g >= 0 && vWeight[g] > 0)
      vx[i] += vShift[g] / vWeight[g];
  }
  ConvertEloToGamma();  // the advantage and the draw Elo
  for (int i = n; --i >= 0;) pdGamma[i] = std::exp(vx[i] / EloPerLog);

  CFitOutcome outcome{true, 0, 0};
  for (int iteration = 0;;) {
    CheckInterrupt();
    double diff = 0;
    for (int i = n; --i >= 0;) {
      if (!roles.IsFree(i) || crs.GetOpponents(i) == 0) continue;
      double W = 0, D = 0;
      AddMinorizer(i, W, D);
      const double g =
          roles.vPrecision[i] > 0
              ? std::exp(MaximizeWithPrior(W, D, roles.vMean[i],
                                           1 / std::sqrt(roles.vPrecision[i]),
                                           vx[i]) /
                         EloPerLog)
              : W / D;
      diff = std::max(diff, std::fabs(g - pdGamma[i]) / (g + pdGamma[i]));
      pdGamma[i] = g;
      vx[i] = EloPerLog * std::log(g);
    }
    outcome.LastChange = diff;
    outcome.Iterations = iteration + 1;
    if (diff < epsilon) break;
    if (++iteration % 100 == 0 && pProgress)
      WriteFitProgress(*pProgress, iteration, diff);
    if (iteration >= MaxIterations) {
      outcome.fConverged = false;
      break;
    }
  }
  for (int i = n; --i >= 0;)
    if (roles.vAnchoredGroup[i]) velo[i] = vx[i];
  vAnchor = anchors;
  return outcome;
}
