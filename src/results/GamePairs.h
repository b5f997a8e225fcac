// Game pairs: the two games of one opening, played with colours swapped.
//
// Two games between the same two players with colours swapped and the same
// round form a pair (a tournament manager that plays both games of an
// opening gives them one round and writes games as they finish, so their
// order alone could join the wrong games). For two players none of whose
// colour-swapped games share a round (every game numbered on its own, or no
// round at all), the pairs are formed in the set's order: each game not yet
// paired with the first later game, not yet paired, of the swapped colours
// between the same two players. Each pair of players is decided on its own.
#ifndef ELORATE_GAMEPAIRS_H
#define ELORATE_GAMEPAIRS_H

#include <cstdint>
#include <vector>

class CResultSet;

// A pair of games, or an unpaired game, by game numbers in the set.
struct CGameUnit {
  static constexpr uint32_t NoGame = UINT32_MAX;
  uint32_t first;   // the earlier game
  uint32_t second;  // the later one; NoGame for an unpaired game
  bool IsPair() const { return second != NoGame; }
};

// Every game in exactly one unit, the units in the order of their first
// games.
std::vector<CGameUnit> FormGameUnits(const CResultSet& rs);

#endif
