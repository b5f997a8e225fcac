// Games condensed per pair of players: each player's list of opponents with
// the result counts by colour, optionally carrying virtual draws (the prior).
//
// The counts of a pair are kept once, seen from its lower-numbered player,
// and each player's list only names the opponent and the pair: both players
// of a pair read the same counts, mirrored for the higher-numbered one.
#ifndef ELORATE_CCONDENSEDRESULTS_H
#define ELORATE_CCONDENSEDRESULTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/CCondensedResult.h"

class CResultSet;

// The counts of a pair: tCount[0] when its lower-numbered player had White,
// tCount[1] when the other one had, each White's wins, draws and losses (as
// floats, see CCondensedResult). Seen from player i of the pair, his own
// White games are tCount[Side(i, opponent)]. A player's games against
// himself are a pair of their own.
struct alignas(32) CPairCounts {
  float tCount[2][3];
  int Games;

  static int Side(int player, int opponent) { return opponent < player; }
};

// One entry of a player's list: the opponent and the pair's counts.
struct CPairSlot {
  int Opponent;
  uint32_t Pair;
};

class CCondensedResults {
 public:
  explicit CCondensedResults(const CResultSet& rs);
  CCondensedResults(const CCondensedResults&) = delete;
  CCondensedResults& operator=(const CCondensedResults&) = delete;

  int GetPlayers() const { return Players; }
  int GetOpponents(int i) const { return int(vFirst[i + 1] - vFirst[i]); }
  int GetOpponent(int i, int k) const { return Slots(i)[k].Opponent; }
  // Entry k of player i, seen from i.
  CCondensedResult GetResult(int i, int k) const;
  // Sets the counts of entry k of player i (seen from i, Opponent ignored):
  // the opponent's mirror entry changes with them.
  void SetResult(int i, int k, const CCondensedResult& counts);
  // The entry of player for opponent; ends the process when the list does
  // not hold it.
  int FindSlot(int player, int opponent) const;

  // The raw layout, for the loops of the fit: player i's slots, and the
  // counts they point to (seen from the lower-numbered player of the pair).
  const CPairSlot* Slots(int i) const { return vSlot.data() + vFirst[i]; }
  const CPairCounts& Pair(uint32_t p) const { return vPair[p]; }
  size_t GetEntries() const { return vSlot.size(); }

  // Adds prior virtual draws per player on average (negative: removes them).
  void AddPrior(float prior);

  float CountGames(int player) const;    // all six counts, prior included
  float CountDraws(int player) const;    // d_ij + d_ji
  int CountTrueGames(int player) const;  // real games
  double Score(int player) const;        // points, a draw counting half
  // Mean of pdElo over the opponents, weighted by real games; 0 without.
  double AverageOpponent(int player, const double* pdElo) const;

  // The same statistics of the real games alone, virtual draws left out
  // (the draws of an entry are its real games less its wins and losses).
  float CountRealGames(int player) const;
  float CountRealDraws(int player) const;
  double RealScore(int player) const;
  static float RealDraws(const CCondensedResult& e);
  static double RealPoints(const CCondensedResult& e);  // the owner's

 private:
  int Players;
  std::vector<size_t> vFirst;  // player i's slots: vFirst[i] to vFirst[i + 1]
  std::vector<CPairSlot> vSlot;
  std::vector<CPairCounts> vPair;

  void Build(const CResultSet& rs);
  void NumberPairs();
};

#endif
