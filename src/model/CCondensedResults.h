// Games condensed per pair of players: each player's list of opponents with
// the result counts by colour, optionally carrying virtual draws (the prior).
#ifndef ELORATE_CCONDENSEDRESULTS_H
#define ELORATE_CCONDENSEDRESULTS_H

#include <vector>

#include "model/CCondensedResult.h"

class CResultSet;

class CCondensedResults {
 public:
  explicit CCondensedResults(const CResultSet& rs);
  CCondensedResults(const CCondensedResults&) = delete;
  CCondensedResults& operator=(const CCondensedResults&) = delete;

  int GetPlayers() const { return Players; }
  int GetOpponents(int i) const { return tOpponents[i]; }
  CCondensedResult& GetResult(int i, int k) { return tpResults[i][k]; }
  const CCondensedResult& GetResult(int i, int k) const {
    return tpResults[i][k];
  }

  // The entry of player for opponent; a free slot is claimed for it. Ends
  // the process when the list holds neither.
  CCondensedResult& FindOpponent(int player, int opponent);

  // Adds prior virtual draws per player on average (negative: removes them).
  void AddPrior(float prior);

  float CountGames(int player) const;    // all six counts, prior included
  float CountDraws(int player) const;    // d_ij + d_ji
  int CountTrueGames(int player) const;  // real games
  double Score(int player) const;        // points, a draw counting half
  // Mean of pdElo over the opponents, weighted by real games; 0 without.
  double AverageOpponent(int player, const double* pdElo) const;

 private:
  int Players;
  std::vector<int> tOpponents;
  std::vector<CCondensedResult*> tpResults;  // into vEntries
  std::vector<CCondensedResult> vEntries;    // all lists, player after player

  void Build(const CResultSet& rs);
};

#endif
