// The fit of the ratings with anchors: the advantage and the draw Elo held,
// fixed anchors held at their rating, loose anchors drawn towards theirs by
// a normal prior, the maximum of the posterior found by minorization-
// maximization.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/Interrupt.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/CLUDecomposition.h"
#include "model/PlayerGroups.h"
#include "model/RatingAnchor.h"

namespace {

// Elo per unit of ln(strength): 400 / ln 10.
const double EloPerLog = 173.71779276130072;

const double Infinity = std::numeric_limits<double>::infinity();

// Newton's steps of the anchored fit's polish, at most.
const int MaxNewtonSteps = 50;

// Free players of a group that Newton's method polishes, at most: its
// dense information takes their number squared in memory and cubed in
// time; a larger group keeps the result of the sweeps.
const int MaxPolishedPlayers = 4000;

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

// Free players of each group that holds an anchor, in increasing order.
std::vector<std::vector<int>> FreePlayersByGroup(const CPlayerGroups& groups,
                                                 const CAnchorRoles& roles) {
  std::vector<std::vector<int>> vvFree(size_t(groups.GetGroups()));
  for (int i = 0; i < int(groups.vGroup.size()); i++)
    if (groups.vGroup[i] >= 0 && roles.IsFree(i))
      vvFree[groups.vGroup[i]].push_back(i);
  return vvFree;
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

// The log-likelihood of the games of the free players (each game once: from
// White's side, and from the free player's side against a fixed anchor)
// plus the priors of the loose anchors among them. Games of a player with
// himself do not depend on the ratings and are left out.
double CBradleyTerry::GroupLogPosterior(const std::vector<int>& vFree,
                                        const CAnchorRoles& roles,
                                        const std::vector<double>& vx) const {
  double result = 0;
  for (int i : vFree) {
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCondensedResult& e = crs.GetResult(i, k);
      if (e.Opponent == i) continue;
      const double delta = vx[i] - vx[e.Opponent];
      if (e.w_ij > 0) result += e.w_ij * std::log(WinProbability(delta));
      if (e.d_ij > 0) result += e.d_ij * std::log(DrawProbability(delta));
      if (e.l_ij > 0) result += e.l_ij * std::log(LossProbability(delta));
      if (!roles.vFixed[e.Opponent]) continue;
      if (e.w_ji > 0) result += e.w_ji * std::log(WinProbability(-delta));
      if (e.d_ji > 0) result += e.d_ji * std::log(DrawProbability(-delta));
      if (e.l_ji > 0) result += e.l_ji * std::log(LossProbability(-delta));
    }
    const double offset = vx[i] - roles.vMean[i];
    result -= roles.vPrecision[i] * offset * offset / 2;
  }
  return result;
}

// The gradient, in Elo, is the slope W - gamma D of each player's minorizer
// (which touches the log-likelihood at the current strengths) divided by
// EloPerLog, minus his prior's pull; the information is that of the
// intervals. Each step solves information * step = gradient, halved until
// the log-posterior does not fall.
bool CBradleyTerry::PolishAnchoredGroup(const std::vector<int>& vFree,
                                        const CAnchorRoles& roles,
                                        double epsilon,
                                        std::vector<double>& vx) const {
  const int n = int(vFree.size());
  if (n == 0) return true;
  std::vector<int> vIndex(crs.GetPlayers(), -1);
  for (int a = 0; a < n; a++) vIndex[vFree[a]] = a;
  const double c2 = EloPerLog * EloPerLog;
  CMatrix mH(n, n);
  CLUDecomposition lu(n);
  std::vector<int> vPivot(static_cast<size_t>(n));
  std::vector<double> vGradient(n), vStep(n), vNext(vx);
  for (int iteration = 0; iteration < MaxNewtonSteps; iteration++) {
    CheckInterrupt();
    std::fill(mH.Row(0), mH.Row(0) + mH.GetSize(), 0.0);
    for (int a = n; --a >= 0;) {
      const int i = vFree[a];
      double slope = 0, curvature = 0;
      for (int k = crs.GetOpponents(i); --k >= 0;) {
        const CCondensedResult& e = crs.GetResult(i, k);
        if (e.Opponent == i) continue;
        double W = 0, D = 0;
        AddPairMinorizer(i, k, W, D);
        slope += W - pdGamma[i] * D;
        const double h = PairCurvature(i, k) / c2;
        curvature += h;
        const int b = vIndex[e.Opponent];
        if (b >= 0) mH.Element(a, b) -= h;
      }
      vGradient[a] =
          slope / EloPerLog - roles.vPrecision[i] * (vx[i] - roles.vMean[i]);
      mH.Element(a, a) += curvature + roles.vPrecision[i];
    }
    lu.Decompose(mH.Row(0), vPivot.data());
    lu.Solve(mH.Row(0), vPivot.data(), vGradient.data(), vStep.data());

    const double before = GroupLogPosterior(vFree, roles, vx);
    double largest = 0;
    for (double t = 1; t > 1e-9; t /= 2) {
      largest = 0;
      for (int a = 0; a < n; a++) {
        vNext[vFree[a]] = vx[vFree[a]] + t * vStep[a];
        largest = std::max(largest, std::fabs(t * vStep[a]));
      }
      const bool fSmall = largest / (2 * EloPerLog) < epsilon;
      if (fSmall || GroupLogPosterior(vFree, roles, vNext) >= before) break;
    }
    if (!(largest < Infinity)) return false;  // a singular information
    for (int i : vFree) {
      vx[i] = vNext[i];
      pdGamma[i] = std::exp(vx[i] / EloPerLog);
    }
    if (largest / (2 * EloPerLog) < epsilon) return true;
  }
  return false;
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
  // The sweeps creep on a large group; Newton's method finishes there. The
  // fit has converged when every group has, by the sweeps or the polish.
  bool fEveryGroupPolished = true, fPolishFailed = false;
  for (const std::vector<int>& vFree : FreePlayersByGroup(groups, roles))
    if (int(vFree.size()) > MaxPolishedPlayers)
      fEveryGroupPolished = false;
    else if (!PolishAnchoredGroup(vFree, roles, epsilon, vx))
      fPolishFailed = true;
  outcome.fConverged =
      !fPolishFailed && (fEveryGroupPolished || outcome.fConverged);
  for (int i = n; --i >= 0;)
    if (roles.vAnchoredGroup[i]) velo[i] = vx[i];
  vAnchor = anchors;
  return outcome;
}
