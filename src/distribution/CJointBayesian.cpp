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

}  // namespace

CJointBayesian::CJointBayesian(const CResultSet& resultSet,
                               CDistributionCollection& collection,
                               const CBradleyTerry& model)
    : ResultSet(resultSet),
      Collection(collection),
      Model(model),
      Players(int(resultSet.GetPlayers())),
      MaxIndex(collection.GetSize() - 1),
      tIndex(std::size_t(Players), 0),
      Reference(0),
      fReference(false) {
  FATAL(collection.GetCount() != Players || model.GetPlayers() != Players);
  FillLogProbabilities();
  GroupGames();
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
// to the level of its lower-numbered player.
void CJointBayesian::GroupGames() {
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
    vTerms[std::size_t(std::min(term.White, term.Black))].push_back(term);
    k = end;
  }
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

double CJointBayesian::EstimateWork(const CResultSet& resultSet, int size) {
  const int players = int(resultSet.GetPlayers());
  if (players > MaxDepth) return Infinity;
  const double games = resultSet.GetGames();
  const double terms = std::min(games, 3.0 * players * players);
  // A leaf costs about ten steps of its own: its weight and the additions.
  return CountAssignments(players, size) * (players + terms + 10) +
         6.0 * std::max(size, 0) + games;
}

void CJointBayesian::RunComputation() {
  for (int i = Players; --i >= 0;) Collection.GetDistribution(i).Reset();
  const long long target = (long long)Players * (MaxIndex + 1) / 2;
  FATAL(target > INT_MAX);
  SetReferenceNearRatings(int(target));
  RecursiveJointBayesian(Players - 1, int(target), 0.0);
  for (int i = Players; --i >= 0;) Collection.GetDistribution(i).Normalize();
}

// The log-likelihood of an admissible assignment close to the model's
// ratings is near the largest of all; with it as the first reference the
// enumeration skips the unlikely assignments from the start. Without such
// an assignment the first leaf sets the reference.
void CJointBayesian::SetReferenceNearRatings(int target) {
  fReference = false;
  Reference = 0;
  if (Players == 0 || target > (long long)Players * MaxIndex) return;
  double mean = 0;
  for (int i = 0; i < Players; i++) mean += Model.velo[i] / Players;
  if (!std::isfinite(mean)) return;
  const double w =
      (Collection.GetMax() - Collection.GetMin()) / Collection.GetSize();
  const double meanIndex = double(target) / Players;
  long long sum = 0;
  for (int i = 0; i < Players; i++) {
    const double k = std::round((Model.velo[i] - mean) / w + meanIndex);
    tIndex[i] = k > 0 ? int(std::min(k, double(MaxIndex))) : 0;
    sum += tIndex[i];
  }
  // Bring the sum to the target one step at a time, round the players.
  for (int i = 0; sum != target; i = (i + 1) % Players) {
    const int step = sum < target ? 1 : -1;
    if (tIndex[i] + step < 0 || tIndex[i] + step > MaxIndex) continue;
    tIndex[i] += step;
    sum += step;
  }
  double l = 0;
  for (int i = 0; i < Players; i++) l += LogLikelihoodOfTerms(i);
  if (l > -Infinity) {
    Reference = l;
    fReference = true;
  }
}

// Sets the player's index to every admissible value in turn, from the
// highest down, the players below still able to reach the remaining sum.
// logLikelihood is that of the games among the players already set.
void CJointBayesian::RecursiveJointBayesian(int player, int remaining,
                                            double logLikelihood) {
  if (player < 0) {
    AddLeaf(logLikelihood);
    return;
  }
  const int upper = std::min(MaxIndex, remaining);
  const int lower =
      int(std::max(0LL, remaining - (long long)player * MaxIndex));
  for (int v = upper; v >= lower; v--) {
    if (player > 0) CheckInterrupt();  // the innermost steps are too cheap
    tIndex[player] = v;
    const double l = logLikelihood + LogLikelihoodOfTerms(player);
    // Every further game only lowers the log-likelihood, so when it is
    // already too low (or an impossible game came), every assignment below
    // weighs 0.
    if (!(l > -Infinity) || (fReference && l < Reference - LogCutoff)) continue;
    RecursiveJointBayesian(player - 1, remaining - v, l);
  }
}

double CJointBayesian::LogLikelihoodOfTerms(int player) const {
  const int columns = 2 * MaxIndex + 1;
  double sum = 0;
  for (const CTerm& t : vTerms[player])
    sum +=
        t.Count * tLogProbability[std::size_t(t.Result) * columns + MaxIndex +
                                  tIndex[t.White] - tIndex[t.Black]];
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
