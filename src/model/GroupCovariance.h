// Covariance of the ratings group by group. When the players with games form
// several connected groups, the information matrix of all of them together
// is singular on the centred subspace; each group's block is inverted on its
// own centred subspace instead, so that every player with games gets a finite
// variance. Covariances across groups are undefined (NaN). On connected data
// the result is the covariance of the whole set. The model's ComputeCovariance
// uses it with its own pair curvature.
#ifndef ELORATE_GROUPCOVARIANCE_H
#define ELORATE_GROUPCOVARIANCE_H

#include <functional>

class CCondensedResults;
class CMatrix;
struct CAnchorRoles;
struct CPlayerGroups;

// Curvature of the log-likelihood contributed by entry k of the player's
// opponent list, in units of ln(strength). Called from several threads at
// once.
using PairCurvatureFunction = std::function<double(int player, int k)>;

// Fills mCovariance (players x players, in Elo squared): within each group,
// P H^-1 P^T as for a connected set of those players alone (H the
// information matrix of the group's players but the last, held at 0; P the
// map to ratings centred on the group's mean); NaN between players of
// different groups; for a player without games an infinite variance and
// covariances 0. A player whose only games are against himself is a group
// of his own: centred on himself, his variance is 0, as for the whole set.
// A group that holds an anchor is placed by it, not centred: the inverse of
// the information of its players but the fixed anchors (each loose anchor
// adding the precision of his prior), whose rows and columns are 0; such
// groups are independent of each other (covariances 0 across them).
// The matrix work is spread over `threads` threads; the result is the same
// for any number. Besides mCovariance it needs one matrix of the largest
// group's size.
void ComputeGroupCovariance(const CCondensedResults& crs,
                            const CPlayerGroups& groups,
                            const CAnchorRoles& roles,
                            const PairCurvatureFunction& curvature,
                            CMatrix& mCovariance, unsigned threads = 1);

#endif
