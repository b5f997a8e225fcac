// The store of games: White, Black, result and round of each game.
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
  // The key of the game's round (see RoundKey); NoRound when it has none.
  uint32_t GetRound(unsigned i) const { return vRound[i]; }

  // A game's round is kept as a 32-bit key of its Round tag, enough to tell
  // whether two games share a round: equal tags give equal keys, and two
  // different tags the same key with a chance of 1 in 2^32. An empty tag,
  // "?" and "-" (the PGN standard's unknown and inapplicable) give NoRound.
  static constexpr uint32_t NoRound = 0;
  static uint32_t RoundKey(const char* roundTag);

  // Result codes: 0 = Black wins, 1 = draw, 2 = White wins.
  void Append(unsigned white, unsigned black, unsigned result,
              uint32_t round = NoRound);
  // Moves the last game into slot i and drops the last slot.
  void RemoveGame(int i);
  unsigned CountGames(unsigned player) const;
  // Clears the games, the players and the source.
  void Reset();
  // Back to the first `games` games, with `players` players as before they
  // were appended; the memory of the games dropped is given back.
  void Truncate(unsigned games, unsigned players);

  // Removes every game of the player as RemoveGame would, from the last
  // game down; the player keeps its number.
  void RemovePlayer(unsigned player);
  // Removes the games of every player with fewer than n games, counted
  // before anything is removed, player by player in increasing number.
  void RemoveRarePlayers(int n);
  // Renumbers the players so that only those with games remain, in their
  // order; names keeps only their names.
  void PackPlayers(std::vector<std::string>& names);
  // Keeps only the players reachable from player through games whose result
  // is not the forbidden one (seen from the reaching side as White), in
  // their order, with their games. Returns the player's new number.
  unsigned Connect(unsigned player, int forbidden,
                   std::vector<std::string>& names);
  // Renumbers each player p of the games as into[p] (one number for each
  // player, at least as many as there are players), keeping the games in
  // their order, except those between two players who become one: they are
  // removed, and counted in the value returned.
  unsigned MergePlayers(const std::vector<uint32_t>& into);
  // Keep, in their order, only the games between two chosen players, or
  // only the games without a chosen player; chosen has one flag for each
  // player. Each returns how many games it removed.
  unsigned KeepGamesBetween(const std::vector<char>& chosen);
  unsigned RemoveGamesOf(const std::vector<char>& chosen);

  // Where the games came from, as a report names it: the base names of the
  // PGN files read, in the order first read, each once, and the count of
  // games typed by hand. Only Reset clears it; removing, packing or
  // connecting players leaves it as it is.
  const std::vector<std::string>& GetSourceFiles() const { return vSourceFile; }
  unsigned GetGamesByHand() const { return GamesByHand; }
  void AddSourceFile(const std::string& baseName);
  void CountGameByHand() { GamesByHand++; }

 private:
  std::vector<uint32_t> vWhite;
  std::vector<uint32_t> vBlack;
  std::vector<uint32_t> vResult;
  std::vector<uint32_t> vRound;
  unsigned Players = 0;
  std::vector<std::string> vSourceFile;
  unsigned GamesByHand = 0;

  // Number of games of each player, in one pass over the games.
  std::vector<uint32_t> CountGamesPerPlayer() const;
  // Keeps the games with the given numbers, in the given order.
  void KeepGames(const std::vector<uint32_t>& games);
};

#endif
