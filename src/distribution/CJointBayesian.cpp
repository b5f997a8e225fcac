#include "distribution/CJointBayesian.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/FatalError.h"
#include "base/Interrupt.h"
#include "base/LogCutoff.h"
#include "distribution/CDistributionCollection.h"
#include "model/CBradleyTerry.h"
#include "results/CResultSet.h"

namespace {

const double Infinity = std::numeric_limits<double>::infinity();

// Counts beyond this are not computed: no enumeration of that size can run.
const double CountLimit = 1e15;
// The recursion goes one level deeper per player.
const int MaxDepth = 10000;
// Leaves may weigh up to e^RescaleMargin before the reference moves up.
const double RescaleMargin = 256;

// The player's group holds an anchor: the anchors place him.
bool IsPlaced(const CAnchorRoles& roles, int player) {
  return !roles.vAnchoredGroup.empty() && roles.vAnchoredGroup[player];
}

}  // namespace

CJointBayesian::CJointBayesian(const CResultSet& resultSet,
                               CDistributionCollection& collection,
                               const CBradleyTerry& model,
                               const CAnchorRoles& roles)
    : ResultSet(resultSet),
      Collection(collection),
      Model(model),
      Roles(roles),
      Players(int(resultSet.GetPlayers())),
      MaxIndex(collection.GetSize() - 1),
      tIndex(std::size_t(Players), 0),
      vSummed(std::size_t(Players), 1),
      vSummedBelow(std::size_t(Players), 0),
      Target(0),
      Reference(0),
      fReference(false) {
  FATAL(collection.GetCount() != Players || model.GetPlayers() != Players);
  FATAL(!roles.vAnchoredGroup.empty() &&
        (int(roles.vAnchoredGroup.size()) != Players ||
         int(roles.vFixed.size()) != Players));
  int summed = 0;
  for (int i = 0; i < Players; i++) {
    vSummed[i] = !IsPlaced(Roles, i);
    vSummedBelow[i] = summed;
    summed += vSummed[i];
    if (IsHeld(i)) tIndex[i] = PointNear(Model.velo[i]);
  }
  FillLogProbabilities();
  GroupGames();
  SetTarget();
}

bool CJointBayesian::IsHeld(int player) const {
  return !Roles.vFixed.empty() && Roles.vFixed[player];
}

int CJointBayesian::PointNear(double x) const {
  const double w =
      (Collection.GetMax() - Collection.GetMin()) / Collection.GetSize();
  const double k = std::round((x - Collection.GetMin()) / w - 0.5);
  return k > 0 ? int(std::min(k, double(MaxIndex))) : 0;
}

// The probabilities are the model's own; one that rounds below 0 (a draw
// where the two wins already take everything) is 0.
void CJointBayesian::FillLogProbabilities() {
  const int columns = 2 * MaxIndex + 1;
  if (columns <= 0) return;
  tLogProbability.assign(std::size_t(3) * columns, 0.0);
  const double w =
      (Collection.GetMax() - Collection.GetMin()) / Collection.GetSize();
  for (int r = 3; --r >= 0;)
    for (int d = columns; --d >= 0;) {
      const double p = Model.ResultProbability((d - MaxIndex) * w, r);
      tLogProbability[std::size_t(r) * columns + d] =
          p > 0 ? std::log(p) : -Infinity;
    }
}

// Games of the same White, Black and result share one term. Each term goes
// to the level of its lower-numbered player; one with a fixed anchor goes
// to the other player's terms of his own point.
void CJointBayesian::GroupGames() {
  std::vector<CTerm> vHeldTerms;
  vTerms.assign(std::size_t(Players), std::vector<CTerm>());
  std::vector<uint64_t> vKey(ResultSet.GetGames());
  for (unsigned g = ResultSet.GetGames(); g-- > 0;)
    vKey[g] = (uint64_t(ResultSet.GetWhite(g)) * unsigned(Players) +
               ResultSet.GetBlack(g)) *
                  3 +
              ResultSet.GetResult(g);
  std::sort(vKey.begin(), vKey.end());
  for (std::size_t k = 0; k < vKey.size();) {
    std::size_t end = k;
    while (end < vKey.size() && vKey[end] == vKey[k]) end++;
    CTerm term;
    term.Result = int(vKey[k] % 3);
    term.Black = int(vKey[k] / 3 % unsigned(Players));
    term.White = int(vKey[k] / 3 / unsigned(Players));
    term.Count = double(end - k);
    if (IsHeld(term.White) || IsHeld(term.Black))
      vHeldTerms.push_back(term);
    else
      vTerms[std::size_t(std::min(term.White, term.Black))].push_back(term);
    k = end;
  }
  FillAnchorTerms(vHeldTerms);
}

// The terms of each point that depend on one player alone: his games
// against fixed anchors, at their ratings, and a loose anchor's prior. A
// game between two fixed anchors weighs every assignment alike.
void CJointBayesian::FillAnchorTerms(const std::vector<CTerm>& vHeldTerms) {
  if (std::find(Roles.vAnchoredGroup.begin(), Roles.vAnchoredGroup.end(), 1) ==
      Roles.vAnchoredGroup.end())
    return;
  const std::size_t size = std::size_t(MaxIndex) + 1;
  tUnary.assign(std::size_t(Players) * size, 0.0);
  for (int i = 0; i < Players; i++) {
    if (!(Roles.vPrecision[i] > 0)) continue;
    for (std::size_t k = 0; k < size; k++) {
      const double d = Collection.IndexToValue(int(k)) - Roles.vMean[i];
      tUnary[i * size + k] -= Roles.vPrecision[i] * d * d / 2;
    }
  }
  for (const CTerm& t : vHeldTerms) {
    if (IsHeld(t.White) && IsHeld(t.Black)) continue;
    const bool fWhiteMoves = IsHeld(t.Black);
    const int mover = fWhiteMoves ? t.White : t.Black;
    const double at = Model.velo[fWhiteMoves ? t.Black : t.White];
    for (std::size_t k = 0; k < size; k++) {
      const double x = Collection.IndexToValue(int(k));
      const double p =
          Model.ResultProbability(fWhiteMoves ? x - at : at - x, t.Result);
      tUnary[mover * size + k] += p > 0 ? t.Count * std::log(p) : -Infinity;
    }
  }
}

// Without anchors the indices sum to players * size / 2, the ratings
// centred on the grid. With anchors the players of the sum are those of
// the groups without one, and their indices keep the sum of the points
// nearest to their ratings, so that they stay where the fit put them.
void CJointBayesian::SetTarget() {
  if (tUnary.empty()) {
    Target = (long long)Players * (MaxIndex + 1) / 2;
    return;
  }
  Target = 0;
  for (int i = 0; i < Players; i++)
    if (vSummed[i]) Target += PointNear(Model.velo[i]);
}

double CJointBayesian::CountAssignments(int players, int size) {
  if (players <= 0) return 1;  // the empty assignment
  if (size <= 0) return 0;
  const int m = size - 1;
  const long long target = (long long)players * size / 2;
  if (m == 0) return target == 0 ? 1 : 0;
  if (m == 1) return 1;  // every index is 1
  if (players == 1) return 1;
  if (players == 2) return m;  // (size - k, k) for k = 1 ... size - 1
  // Pairing the players two by two, each pair summing to size, gives at
  // least m^(players / 2) assignments. A target sum beyond 1e8 with three
  // players or more means tens of millions of points, and some 1e15
  // assignments at the very least.
  if ((players / 2) * std::log(double(m)) > std::log(CountLimit) ||
      target > 100000000)
    return Infinity;

  // ways[s]: assignments of the players counted so far whose indices sum
  // to s; each new player spreads them over s ... s + m.
  std::vector<double> ways(std::size_t(target) + 1, 0.0);
  std::vector<double> prefix(std::size_t(target) + 2, 0.0);
  ways[0] = 1;
  for (int k = 0; k < players; k++) {
    for (long long s = 0; s <= target; s++) prefix[s + 1] = prefix[s] + ways[s];
    for (long long s = 0; s <= target; s++)
      ways[s] = prefix[s + 1] - prefix[std::max(0LL, s - m)];
  }
  return ways[std::size_t(target)];
}

double CJointBayesian::EstimateWork(const CResultSet& resultSet, int size,
                                    const CAnchorRoles& roles) {
  const int players = int(resultSet.GetPlayers());
  if (players > MaxDepth) return Infinity;
  const double games = resultSet.GetGames();
  const double terms = std::min(games, 3.0 * players * players);
  // The players placed by anchors range over the whole grid, each on his
  // own; a fixed anchor does not move.
  int summed = players;
  double count = 1;
  for (int i = 0; i < players && !roles.vAnchoredGroup.empty(); i++) {
    if (!IsPlaced(roles, i)) continue;
    summed--;
    if (!roles.vFixed[i]) count *= std::max(size, 0);
    if (count > CountLimit) return Infinity;
  }
  count *= CountAssignments(summed, size);
  // A leaf costs about ten steps of its own: its weight and the additions.
  return count * (players + terms + 10) + 6.0 * std::max(size, 0) + games;
}

void CJointBayesian::RunComputation() {
  for (int i = Players; --i >= 0;) Collection.GetDistribution(i).Reset();
  FATAL(Target > INT_MAX);
  SetReferenceNearRatings(int(Target));
  RecursiveJointBayesian(Players - 1, int(Target), 0.0);
  for (int i = Players; --i >= 0;) Collection.GetDistribution(i).Normalize();
}

// The log-likelihood of an admissible assignment close to the model's
// ratings is near the largest of all; with it as the first reference the
// enumeration skips the unlikely assignments from the start. Without such
// an assignment the first leaf sets the reference. The players of the sum
// are spread around the target as their ratings around their mean; those
// placed by anchors stand at the points nearest to their ratings.
void CJointBayesian::SetReferenceNearRatings(int target) {
  fReference = false;
  Reference = 0;
  const int summed =
      Players == 0 ? 0 : vSummedBelow[Players - 1] + vSummed[Players - 1];
  if (Players == 0 || target > (long long)summed * MaxIndex) return;
  double mean = 0;
  for (int i = 0; i < Players; i++)
    if (vSummed[i]) mean += Model.velo[i] / summed;
  if (!std::isfinite(mean)) return;
  const double w =
      (Collection.GetMax() - Collection.GetMin()) / Collection.GetSize();
  const double meanIndex = summed > 0 ? double(target) / summed : 0;
  long long sum = 0;
  for (int i = 0; i < Players; i++) {
    if (!vSummed[i]) {
      tIndex[i] = PointNear(Model.velo[i]);
      continue;
    }
    const double k = std::round((Model.velo[i] - mean) / w + meanIndex);
    tIndex[i] = k > 0 ? int(std::min(k, double(MaxIndex))) : 0;
    sum += tIndex[i];
  }
  // Bring the sum to the target one step at a time, round the players.
  for (int i = 0; sum != target; i = (i + 1) % Players) {
    const int step = sum < target ? 1 : -1;
    if (!vSummed[i] || tIndex[i] + step < 0 || tIndex[i] + step > MaxIndex)
      continue;
    tIndex[i] += step;
    sum += step;
  }
  double l = 0;
  for (int i = 0; i < Players; i++)
    if (!IsHeld(i)) l += LogLikelihoodOfTerms(i);
  if (l > -Infinity) {
    Reference = l;
    fReference = true;
  }
}

// Sets the player's index to every admissible value in turn, from the
// highest down, the players of the sum below still able to reach the
// remaining sum; a player placed by anchors takes every point, a fixed
// anchor keeps his own. logLikelihood is that of the games among the
// players already set.
void CJointBayesian::RecursiveJointBayesian(int player, int remaining,
                                            double logLikelihood) {
  if (player < 0) {
    AddLeaf(logLikelihood);
    return;
  }
  if (IsHeld(player)) {
    RecursiveJointBayesian(player - 1, remaining, logLikelihood);
    return;
  }
  const bool fSummed = vSummed[player] != 0;
  const int upper = fSummed ? std::min(MaxIndex, remaining) : MaxIndex;
  const int lower =
      fSummed ? int(std::max(0LL, remaining - (long long)vSummedBelow[player] *
                                                  MaxIndex))
              : 0;
  for (int v = upper; v >= lower; v--) {
    if (player > 0) CheckInterrupt();  // the innermost steps are too cheap
    tIndex[player] = v;
    const double l = logLikelihood + LogLikelihoodOfTerms(player);
    // Every further game only lowers the log-likelihood, so when it is
    // already too low (or an impossible game came), every assignment below
    // weighs 0.
    if (!(l > -Infinity) || (fReference && l < Reference - LogCutoff)) continue;
    RecursiveJointBayesian(player - 1, fSummed ? remaining - v : remaining, l);
  }
}

double CJointBayesian::LogLikelihoodOfTerms(int player) const {
  const int columns = 2 * MaxIndex + 1;
  double sum = 0;
  for (const CTerm& t : vTerms[player])
    sum +=
        t.Count * tLogProbability[std::size_t(t.Result) * columns + MaxIndex +
                                  tIndex[t.White] - tIndex[t.Black]];
  if (!tUnary.empty())
    sum += tUnary[std::size_t(player) * (MaxIndex + 1) + tIndex[player]];
  return sum;
}

void CJointBayesian::AddLeaf(double logLikelihood) {
  if (!fReference || logLikelihood > Reference + RescaleMargin)
    Rescale(logLikelihood);
  const double x = std::exp(logLikelihood - Reference);
  for (int i = Players; --i >= 0;)
    Collection.GetDistribution(i).vProbability[tIndex[i]] += x;
}

// Re-expresses the accumulated weights relative to a new reference.
void CJointBayesian::Rescale(double reference) {
  if (fReference) {
    const double factor = std::exp(Reference - reference);
    for (int i = Players; --i >= 0;)
      for (double& p : Collection.GetDistribution(i).vProbability) p *= factor;
  }
  Reference = reference;
  fReference = true;
}
