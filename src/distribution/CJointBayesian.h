// Marginal posteriors of every player's rating under the joint posterior of
// all ratings, by enumerating every assignment of grid points to players.
// Ratings are relative, so the grid indices of an assignment sum to
// players * size / 2; the prior over those assignments is uniform. The
// model supplies the advantage and the draw Elo, the result set the games.
// With anchors, the players of the groups that hold one are placed on the
// grid by them, not by a sum: a fixed anchor stays at his rating, a loose
// one weighs each point by his prior, and every other player of those
// groups ranges over the whole grid. The players of the other groups keep
// a sum of indices, that of their own ratings.
#ifndef ELORATE_CJOINTBAYESIAN_H
#define ELORATE_CJOINTBAYESIAN_H

#include <vector>

#include "model/RatingAnchor.h"

class CBradleyTerry;
class CDistributionCollection;
class CResultSet;

class CJointBayesian {
 public:
  // The collection must hold one distribution per player of the result set.
  // Roles without players (the default) place no one by anchors.
  CJointBayesian(const CResultSet& resultSet,
                 CDistributionCollection& collection,
                 const CBradleyTerry& model,
                 const CAnchorRoles& roles = CAnchorRoles());
  CJointBayesian(const CJointBayesian&) = delete;
  CJointBayesian& operator=(const CJointBayesian&) = delete;

  // Number of assignments the enumeration visits for that many players on
  // a grid of that size; infinity when it surely exceeds 1e15.
  static double CountAssignments(int players, int size);
  // Rough number of elementary steps of RunComputation over these games:
  // infinity when the players are too many for the recursion's depth.
  static double EstimateWork(const CResultSet& resultSet, int size,
                             const CAnchorRoles& roles = CAnchorRoles());

  // Fills every distribution of the collection with the player's
  // normalized marginal posterior.
  void RunComputation();

 private:
  // The games of one White, one Black and one result, counted together.
  struct CTerm {
    int White;
    int Black;
    int Result;
    double Count;
  };

  const CResultSet& ResultSet;
  CDistributionCollection& Collection;
  const CBradleyTerry& Model;
  const CAnchorRoles Roles;
  int Players;
  int MaxIndex;             // grid size - 1
  std::vector<int> tIndex;  // grid index of each player
  // A player of the sum (not placed by anchors), and how many of them have
  // a lower number; the sum of their indices.
  std::vector<char> vSummed;
  std::vector<int> vSummedBelow;
  long long Target;
  // tUnary[player * size + k]: with anchors, the log-likelihood of the
  // player's games against fixed anchors and his own prior when he stands
  // at point k; empty without anchors.
  std::vector<double> tUnary;
  // Row r (result code), column d: log-probability of result r when White
  // stands d - MaxIndex grid steps above Black.
  std::vector<double> tLogProbability;
  // vTerms[k]: the terms whose lower-numbered player is k, known as soon as
  // the enumeration, which goes from the last player to the first, sets k.
  std::vector<std::vector<CTerm>> vTerms;
  // Leaves are weighted exp(log-likelihood - Reference), so that products
  // of many small probabilities do not underflow to 0.
  double Reference;
  bool fReference;

  bool IsHeld(int player) const;  // a fixed anchor
  int PointNear(double x) const;  // the grid point nearest to x
  void FillLogProbabilities();
  void GroupGames();
  void FillAnchorTerms(const std::vector<CTerm>& vHeldTerms);
  void SetTarget();
  void SetReferenceNearRatings(int target);
  void RecursiveJointBayesian(int player, int remaining, double logLikelihood);
  double LogLikelihoodOfTerms(int player) const;
  void AddLeaf(double logLikelihood);
  void Rescale(double reference);
};

#endif
