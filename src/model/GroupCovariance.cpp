#include "model/GroupCovariance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/Interrupt.h"
#include "base/Parallel.h"
#include "model/CCondensedResults.h"
#include "model/CMatrix.h"
#include "model/PlayerGroups.h"
#include "model/RatingAnchor.h"
#include "model/SymmetricInverse.h"

namespace {

const double Infinity = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// -(ln 10 / 400)^2: turns second derivatives with respect to ln(strength)
// into second derivatives with respect to Elo (the model's variances use
// its reciprocal).
const double MinusC = -3.3136863190489995e-05;

// The information matrix h (n x n, lower triangle) of the players
// vPlayer[0] ... vPlayer[n - 1], whose places are vIndex (-1 for a player
// left out: his rating is held), each player's prior precision added.
// Rows of a matrix that a task fills.
const int RowsPerTask = 64;

// work(a) for every row a < rows, RowsPerTask rows a task.
template <class Work>
void ForEachRow(unsigned threads, int rows, const Work& work) {
  const std::size_t tasks = std::size_t((rows + RowsPerTask - 1) / RowsPerTask);
  RunTasks(threads, tasks, [&](std::size_t t) {
    CheckInterrupt();
    const int last = std::min(rows, int(t + 1) * RowsPerTask);
    for (int a = int(t) * RowsPerTask; a < last; a++) work(a);
  });
}

void FillInformation(const CCondensedResults& crs,
                     const std::vector<int>& vPlayer,
                     const std::vector<int>& vIndex, const double* pdPrecision,
                     const PairCurvatureFunction& curvature,
                     const CSquareView& h, unsigned threads) {
  ForEachRow(threads, h.n, [&](int a) {
    const int i = vPlayer[a];
    std::fill(&h(a, 0), &h(a, 0) + a + 1, 0.0);
    double sum = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const double c = curvature(i, k);
      sum += c;
      const int b = vIndex[crs.GetResult(i, k).Opponent];
      if (b >= 0 && b < a) h(a, b) += MinusC * c;
    }
    h(a, a) += -MinusC * sum + (pdPrecision ? pdPrecision[i] : 0.0);
  });
}

// h^-1, its elements written into mCovariance at the rows and columns of
// the players vPlayer[0] ... vPlayer[n - 1].
void WriteInverse(CMatrix& mH, const std::vector<int>& vPlayer,
                  CMatrix& mCovariance, unsigned threads) {
  const CSquareView h{mH.Row(0), mH.GetRows(), std::size_t(mH.GetColumns())};
  CholeskyFactor(h, threads);
  InvertLowerTriangle(h, threads);
  LowerGramProduct(h, mCovariance.Row(0), std::size_t(mCovariance.GetColumns()),
                   vPlayer.data(), threads);
}

// C becomes P C P^T, with P the map to ratings centred on the mean of the
// group (vPlayer): c(a, b) + s - (r(a) + r(b)), r the means of the rows
// and s their mean.
void CentreOnMean(const std::vector<int>& vPlayer, CMatrix& mCovariance,
                  unsigned threads) {
  const int m = int(vPlayer.size());
  std::vector<double> vMean(static_cast<size_t>(m));
  ForEachRow(threads, m, [&](int a) {
    const double* row = mCovariance.Row(vPlayer[a]);
    double sum = 0;
    for (int b = 0; b < m; b++) sum += row[vPlayer[b]];
    vMean[a] = sum / m;
  });
  double sum = 0;
  for (int a = 0; a < m; a++) sum += vMean[a];
  const double mean = sum / m;
  ForEachRow(threads, m, [&](int a) {
    double* row = mCovariance.Row(vPlayer[a]);
    for (int b = 0; b < m; b++)
      row[vPlayer[b]] = row[vPlayer[b]] + mean - (vMean[a] + vMean[b]);
  });
}

// Covariance of one group's players (vPlayer, increasing; vIndex maps a
// player to his place in it), written into their rows and columns: the
// inverse of the information of all but the last (held at 0), centred.
void ComputeBlock(const CCondensedResults& crs, const std::vector<int>& vPlayer,
                  const std::vector<int>& vIndex,
                  const PairCurvatureFunction& curvature, CMatrix& mCovariance,
                  unsigned threads) {
  const int n = int(vPlayer.size()) - 1;
  if (n > 0) {
    CMatrix mH(n, n + SymmetricInverseMargin);
    FillInformation(crs, vPlayer, vIndex, nullptr, curvature,
                    {mH.Row(0), n, std::size_t(mH.GetColumns())}, threads);
    WriteInverse(mH, vPlayer, mCovariance, threads);
  }
  CentreOnMean(vPlayer, mCovariance, threads);
}

// Covariance of the players of a group that holds an anchor: the inverse
// of the information of its free players, the priors of loose anchors
// added; a fixed anchor's rows and columns stay 0.
void ComputeAnchoredBlock(const CCondensedResults& crs,
                          const std::vector<int>& vMember,
                          const CAnchorRoles& roles,
                          const PairCurvatureFunction& curvature,
                          CMatrix& mCovariance, unsigned threads) {
  std::vector<int> vFree;
  std::vector<int> vIndex(crs.GetPlayers(), -1);
  for (int i : vMember)
    if (!roles.vFixed[i]) {
      vIndex[i] = int(vFree.size());
      vFree.push_back(i);
    }
  const int n = int(vFree.size());
  if (n == 0) return;
  CMatrix mH(n, n + SymmetricInverseMargin);
  FillInformation(crs, vFree, vIndex, roles.vPrecision.data(), curvature,
                  {mH.Row(0), n, std::size_t(mH.GetColumns())}, threads);
  WriteInverse(mH, vFree, mCovariance, threads);
}

}  // namespace

void ComputeGroupCovariance(const CCondensedResults& crs,
                            const CPlayerGroups& groups,
                            const CAnchorRoles& roles,
                            const PairCurvatureFunction& curvature,
                            CMatrix& mCovariance, unsigned threads) {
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

  ForEachRow(threads, players, [&](int i) {
    for (int j = 0; j < players; j++) {
      const int gi = groups.vGroup[i], gj = groups.vGroup[j];
      const bool fPlaced = roles.vAnchoredGroup[i] && roles.vAnchoredGroup[j];
      mCovariance.Element(i, j) =
          gi >= 0 && gj >= 0 && gi != gj && !fPlaced ? NaN : 0.0;
    }
  });

  for (const std::vector<int>& vPlayer : vvMember)
    if (roles.vAnchoredGroup[vPlayer[0]])
      ComputeAnchoredBlock(crs, vPlayer, roles, curvature, mCovariance,
                           threads);
    else
      ComputeBlock(crs, vPlayer, vIndex, curvature, mCovariance, threads);
  // A player without games is known only by his anchor, if he has one.
  for (int i = 0; i < players; i++)
    if (groups.vGroup[i] < 0)
      mCovariance.Element(i, i) = roles.vFixed[i] ? 0.0
                                  : roles.vPrecision[i] > 0
                                      ? 1 / roles.vPrecision[i]
                                      : Infinity;
}
