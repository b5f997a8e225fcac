// A rating the anchored fit holds, in the model's Elo: fixed at Mean when Sd
// is 0, else drawn towards Mean by a normal prior of standard deviation Sd.
#ifndef ELORATE_RATINGANCHOR_H
#define ELORATE_RATINGANCHOR_H

#include <vector>

class CCondensedResults;

struct CRatingAnchor {
  int Player;
  double Mean;
  double Sd;

  bool IsFixed() const { return !(Sd > 0); }
};

// What the anchors mean for each player: the players of the groups that
// hold an anchor are placed by them, the others as without anchors.
struct CAnchorRoles {
  std::vector<char> vAnchoredGroup;  // the player's group holds an anchor
  std::vector<char> vFixed;          // the player is a fixed anchor
  std::vector<double> vMean;         // the anchor's mean (loose and fixed)
  std::vector<double> vPrecision;    // 1 / Sd^2 of a loose anchor, else 0

  bool IsFree(int player) const {
    return vAnchoredGroup[player] && !vFixed[player];
  }
};

// Empty anchors give roles in which no player is anchored.
CAnchorRoles FindAnchorRoles(const CCondensedResults& crs,
                             const std::vector<CRatingAnchor>& vAnchor);

#endif
