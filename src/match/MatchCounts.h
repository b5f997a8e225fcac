// The counts of a match seen from one player: wins, losses and draws of its
// games (trinomial) and the outcomes of its colour-swapped pairs of games
// (pentanomial).
#ifndef ELORATE_MATCHCOUNTS_H
#define ELORATE_MATCHCOUNTS_H

#include <array>
#include <cstdint>
#include <vector>

class CResultSet;
struct CGameUnit;

// The pair outcomes, by the pair's points from the player's view: 0, 1/2,
// 1, 3/2 and 2 (the middle one holds a win and a loss, or two draws).
enum { PairLL, PairLD, PairMiddle, PairWD, PairWW, PairKinds };

struct CMatchCounts {
  // False once counts of the other kind were typed in alone.
  bool fGamesKnown = true;
  bool fPairsKnown = true;
  uint64_t wins = 0;
  uint64_t losses = 0;
  uint64_t draws = 0;
  std::array<uint64_t, PairKinds> pairs{};
  uint64_t unpaired = 0;

  // The games: counted, or two for each pair when only pairs are known.
  uint64_t Games() const;
  uint64_t Pairs() const;
  // Points in half points (a win 2, a draw 1), from whichever counts are
  // known.
  uint64_t HalfPoints() const;
  // True when at least 90 % of the games are in pairs: the pairs are then
  // the basis of the figures that can take either.
  bool PairsAreBasis() const;

  void Add(const CMatchCounts& other);
};

// Counts of the games typed in: only wins, losses and draws are known.
CMatchCounts TrinomialCounts(uint64_t wins, uint64_t losses, uint64_t draws);
// Counts of the pairs typed in: only the pair outcomes are known.
CMatchCounts PentanomialCounts(const std::array<uint64_t, PairKinds>& pairs);

// The counts of player against each opponent, indexed by the opponent's
// number (one entry per player of the set; the player's own is zero), from
// the units of FormGameUnits(rs).
std::vector<CMatchCounts> CountByOpponent(const CResultSet& rs,
                                          const std::vector<CGameUnit>& units,
                                          unsigned player);

#endif
