#include "model/GroupCovariance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/CCondensedResults.h"
#include "model/CLUDecomposition.h"
#include "model/CMatrix.h"
#include "model/PlayerGroups.h"
#include "model/RatingAnchor.h"

namespace {

const double Infinity = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// -(ln 10 / 400)^2: turns second derivatives with respect to ln(strength)
// into second derivatives with respect to Elo (the model's variances use
// its reciprocal).
const double MinusC = -3.3136863190489995e-05;

// Covariance of one group's players (vPlayer, increasing; vIndex maps a
// player to his place in it), written into their rows and columns.
void ComputeBlock(const CCondensedResults& crs, const std::vector<int>& vPlayer,
                  const std::vector<int>& vIndex,
                  const PairCurvatureFunction& curvature,
                  CMatrix& mCovariance) {
  const int m = int(vPlayer.size());
  const int n = m - 1;

  CMatrix mH(n, n);
  std::fill(mH.Row(0), mH.Row(0) + mH.GetSize(), 0.0);
  for (int a = n; --a >= 0;) {
    const int i = vPlayer[a];
    double sum = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const double h = curvature(i, k);
      sum += h;
      const int b = vIndex[crs.GetResult(i, k).Opponent];
      if (b != n) mH.Element(a, b) = MinusC * h;
    }
    mH.Element(a, a) = -MinusC * sum;
  }

  CLUDecomposition lu(n);
  std::vector<int> vPivot(size_t(std::max(n, 1)));
  lu.Decompose(mH.Row(0), vPivot.data());

  CMatrix mP(m, n);
  std::fill(mP.Row(0), mP.Row(0) + mP.GetSize(), -1.0 / m);
  for (int k = 0; k < n; k++) mP.Element(k, k) = 1.0 - 1.0 / m;

  CMatrix mX(m, n);
  lu.SolveRows(mH.Row(0), vPivot.data(), mP.Row(0), mX.Row(0), m);
  // A group of every player is the whole matrix: written in place, without
  // a fifth matrix of that size.
  if (m == mCovariance.GetRows()) {
    mCovariance.SetProductByTranspose(mX, mP);
    return;
  }
  CMatrix mC(0, 0);
  mC.SetProductByTranspose(mX, mP);
  for (int a = 0; a < m; a++)
    for (int b = 0; b < m; b++)
      mCovariance.Element(vPlayer[a], vPlayer[b]) = mC.Element(a, b);
}

// Covariance of the players of a group that holds an anchor: the inverse
// of the information of its free players, the priors of loose anchors
// added; a fixed anchor's rows and columns stay 0.
void ComputeAnchoredBlock(const CCondensedResults& crs,
                          const std::vector<int>& vMember,
                          const CAnchorRoles& roles,
                          const PairCurvatureFunction& curvature,
                          CMatrix& mCovariance) {
  std::vector<int> vFree;
  std::vector<int> vIndex(crs.GetPlayers(), -1);
  for (int i : vMember)
    if (!roles.vFixed[i]) {
      vIndex[i] = int(vFree.size());
      vFree.push_back(i);
    }
  const int n = int(vFree.size());
  if (n == 0) return;

  CMatrix mH(n, n);
  std::fill(mH.Row(0), mH.Row(0) + mH.GetSize(), 0.0);
  for (int a = n; --a >= 0;) {
    const int i = vFree[a];
    double sum = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const double h = curvature(i, k);
      sum += h;
      const int b = vIndex[crs.GetResult(i, k).Opponent];
      if (b >= 0) mH.Element(a, b) += MinusC * h;
    }
    mH.Element(a, a) += -MinusC * sum + roles.vPrecision[i];
  }

  CLUDecomposition lu(n);
  std::vector<int> vPivot(static_cast<size_t>(n));
  lu.Decompose(mH.Row(0), vPivot.data());
  CMatrix mIdentity(n, n);
  std::fill(mIdentity.Row(0), mIdentity.Row(0) + mIdentity.GetSize(), 0.0);
  for (int k = 0; k < n; k++) mIdentity.Element(k, k) = 1;
  CMatrix mInverse(n, n);
  lu.SolveRows(mH.Row(0), vPivot.data(), mIdentity.Row(0), mInverse.Row(0), n);
  for (int a = 0; a < n; a++)
    for (int b = 0; b < n; b++)
      mCovariance.Element(vFree[a], vFree[b]) = mInverse.Element(a, b);
}

}  // namespace

void ComputeGroupCovariance(const CCondensedResults& crs,
                            const CPlayerGroups& groups,
                            const CAnchorRoles& roles,
                            const PairCurvatureFunction& curvature,
                            CMatrix& mCovariance) {
  const int players = crs.GetPlayers();
  mCovariance.SetSize(players, players);
  if (players == 0) return;

  // Players of each group in increasing order, and each one's place there.
  std::vector<std::vector<int>> vvMember(size_t(groups.GetGroups()));
  std::vector<int> vIndex(players, -1);
  for (int i = 0; i < players; i++) {
    const int g = groups.vGroup[i];
    if (g < 0) continue;
    vIndex[i] = int(vvMember[g].size());
    vvMember[g].push_back(i);
  }

  for (int i = 0; i < players; i++)
    for (int j = 0; j < players; j++) {
      const int gi = groups.vGroup[i], gj = groups.vGroup[j];
      const bool fPlaced = roles.vAnchoredGroup[i] && roles.vAnchoredGroup[j];
      mCovariance.Element(i, j) =
          gi >= 0 && gj >= 0 && gi != gj && !fPlaced ? NaN : 0.0;
    }

  for (const std::vector<int>& vPlayer : vvMember)
    if (roles.vAnchoredGroup[vPlayer[0]])
      ComputeAnchoredBlock(crs, vPlayer, roles, curvature, mCovariance);
    else
      ComputeBlock(crs, vPlayer, vIndex, curvature, mCovariance);
  // A player without games is known only by his anchor, if he has one.
  for (int i = 0; i < players; i++)
    if (groups.vGroup[i] < 0)
      mCovariance.Element(i, i) = roles.vFixed[i] ? 0.0
                                  : roles.vPrecision[i] > 0
                                      ? 1 / roles.vPrecision[i]
                                      : Infinity;
}
