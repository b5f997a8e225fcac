// The connected groups of the players with games: two players are in the
// same group when a chain of games links them. Ratings of different groups
// cannot be compared, since no game measures one group against another.
#ifndef ELORATE_PLAYERGROUPS_H
#define ELORATE_PLAYERGROUPS_H

#include <vector>

class CCondensedResults;

struct CPlayerGroups {
  // Group of each player, -1 for a player without games. Groups are
  // numbered from 0, largest first, equal sizes by their smallest player.
  std::vector<int> vGroup;
  std::vector<int> vSize;         // players in each group
  std::vector<int> vFirstPlayer;  // smallest player number of each group

  int GetGroups() const { return int(vSize.size()); }
  // True when the players with games form at most one group.
  bool IsConnected() const { return vSize.size() <= 1; }
};

CPlayerGroups FindPlayerGroups(const CCondensedResults& crs);

#endif
