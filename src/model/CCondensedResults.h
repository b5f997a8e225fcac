// Games condensed per pair of players: each player's list of opponents with
// the result counts by colour, optionally carrying virtual draws (the prior).
//
// An entry is 20 bytes: the opponent, the two draw counts in single
// precision (they carry the prior's fractional draws) and the real games as
// six one-byte counts. An entry with a count of 255 or more keeps its counts
// apart, as floats equal to single-precision counts added up game by game.
#ifndef ELORATE_CCONDENSEDRESULTS_H
#define ELORATE_CCONDENSEDRESULTS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/CCondensedResult.h"

class CResultSet;

// One entry of a player's list, seen from him (_ij: he had White). Draws
// are the real ones in tReal, with the prior in d_ij and d_ji.
struct CCompactEntry {
  enum { Wins, Draws, Losses };
  static constexpr uint8_t Wide = 255;  // tReal[0][0]: the counts are apart

  int Opponent;
  float d_ij, d_ji;
  // Real games by colour of the owner (0: White) and result seen from
  // White; for a wide entry, the next four bytes number its counts.
  uint8_t tReal[2][3];
};

static_assert(sizeof(CCompactEntry) == 20, "an entry fills 20 bytes");

// The real counts of a wide entry, and its real games.
struct CWideCounts {
  float tReal[2][3];
  int Games;
};

// Every byte as a float: a look-up is one load, where a conversion takes
// three instructions in the fit's loops.
struct CByteFloats {
  float t[256];
  constexpr CByteFloats() : t() {
    for (int b = 0; b < 256; b++) t[b] = float(b);
  }
  constexpr float operator[](uint8_t b) const { return t[b]; }
};
inline constexpr CByteFloats tByteFloat{};

class CCondensedResults {
 public:
  explicit CCondensedResults(const CResultSet& rs);
  CCondensedResults(const CCondensedResults&) = delete;
  CCondensedResults& operator=(const CCondensedResults&) = delete;

  int GetPlayers() const { return Players; }
  int GetOpponents(int i) const { return int(vFirst[i + 1] - vFirst[i]); }
  int GetOpponent(int i, int k) const { return Entries(i)[k].Opponent; }
  // Entry k of player i, seen from i.
  CCondensedResult GetResult(int i, int k) const;
  // The same with the real games alone: the prior's virtual draws left out.
  CCondensedResult GetRealResult(int i, int k) const;
  // Sets the counts of entry k of player i, seen from i (Opponent is kept).
  void SetResult(int i, int k, const CCondensedResult& counts);
  // The entry of player for opponent; ends the process when the list does
  // not hold it.
  int FindSlot(int player, int opponent) const;

  // The raw layout, for the loops of the fit: player i's entries, where
  // they start among all players' (i = GetPlayers(): the number of
  // entries), and their real counts as floats: White's wins, draws and
  // losses with the owner as White (row 0) and as Black (row 1).
  const CCompactEntry* Entries(int i) const {
    return vEntry.data() + vFirst[i];
  }
  size_t FirstEntry(int i) const { return vFirst[i]; }
  size_t GetEntries() const { return vEntry.size(); }
  // The real counts of an entry as floats, laid out as tReal.
  void RealCounts(const CCompactEntry& e, float (&real)[2][3]) const {
    if (e.tReal[0][0] == CCompactEntry::Wide) {
      const CWideCounts& w = vWide[WideIndex(e)];
      for (int c = 0; c < 2; c++)
        for (int r = 0; r < 3; r++) real[c][r] = w.tReal[c][r];
      return;
    }
    for (int c = 0; c < 2; c++)
      for (int r = 0; r < 3; r++) real[c][r] = tByteFloat[e.tReal[c][r]];
  }

  // Adds prior virtual draws per player on average (negative: removes them).
  void AddPrior(float prior);

  float CountGames(int player) const;    // all six counts, prior included
  float CountDraws(int player) const;    // d_ij + d_ji
  int CountTrueGames(int player) const;  // real games
  double Score(int player) const;        // points, a draw counting half
  // Mean of pdElo over the opponents, weighted by real games; 0 without.
  double AverageOpponent(int player, const double* pdElo) const;

  // The same statistics of the real games alone, virtual draws left out.
  float CountRealGames(int player) const;
  float CountRealDraws(int player) const;
  double RealScore(int player) const;
  float RealGames(int player, int k) const;    // of one entry
  double RealPoints(int player, int k) const;  // the owner's

 private:
  int Players;
  std::vector<size_t> vFirst;  // player i's entries: vFirst[i] to vFirst[i + 1]
  std::vector<CCompactEntry> vEntry;
  std::vector<CWideCounts> vWide;

  void Build(const CResultSet& rs);
  int Games(const CCompactEntry& e) const;
  static uint32_t WideIndex(const CCompactEntry& e);
  void SetCounts(CCompactEntry& e, const uint32_t (&count)[2][3], int games);
};

#endif
