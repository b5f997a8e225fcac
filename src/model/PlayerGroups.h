// The connected groups of the players with games: two players are in the
// same group when a chain of games links them. Ratings of different groups
// cannot be compared, since no game measures one group against another.
#ifndef ELORATE_PLAYERGROUPS_H
#define ELORATE_PLAYERGROUPS_H

#include <cstddef>
#include <vector>

class CCondensedResults;

struct CPlayerGroups {
  // Group of each player, -1 for a player without games. Groups are
  // numbered from 0, largest first: most players, then most games, then
  // the smallest player number.
  std::vector<int> vGroup;
  std::vector<int> vSize;         // players in each group
  std::vector<int> vGames;        // real games in each group
  std::vector<int> vFirstPlayer;  // smallest player number of each group

  int GetGroups() const { return int(vSize.size()); }
  // True when the players with games form at most one group.
  bool IsConnected() const { return vSize.size() <= 1; }

  // The number a listing shows for the player's group: 1 for the largest,
  // 2 for the next, ...; NoGroup for a player without games.
  static constexpr int NoGroup = -1;
  int Number(int player) const {
    const int g = vGroup[std::size_t(player)];
    return g < 0 ? NoGroup : g + 1;
  }
  // The players of each group, by increasing number.
  std::vector<std::vector<int>> Members() const;
};

CPlayerGroups FindPlayerGroups(const CCondensedResults& crs);

#endif
