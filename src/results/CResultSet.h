// The store of games: White, Black and result of each game.
#ifndef ELORATE_CRESULTSET_H
#define ELORATE_CRESULTSET_H

#include <cstdint>
#include <string>
#include <vector>

class CResultSet {
 public:
  CResultSet() = default;
  // The games between players i and j only, i renumbered 0 and j 1.
  CResultSet(const CResultSet& source, int i, int j);

  unsigned GetGames() const { return unsigned(vResult.size()); }
  unsigned GetPlayers() const { return Players; }
  unsigned GetWhite(unsigned i) const { return vWhite[i]; }
  unsigned GetBlack(unsigned i) const { return vBlack[i]; }
  unsigned GetResult(unsigned i) const { return vResult[i]; }

  // Result codes: 0 = Black wins, 1 = draw, 2 = White wins.
  void Append(unsigned white, unsigned black, unsigned result);
  // Moves the last game into slot i and drops the last slot.
  void RemoveGame(int i);
  unsigned CountGames(unsigned player) const;
  void Reset();

 private:
  std::vector<uint32_t> vWhite;
  std::vector<uint32_t> vBlack;
  std::vector<uint32_t> vResult;
  unsigned Players = 0;
};

#endif
