#include "results/CResultSet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/FatalError.h"

CResultSet::CResultSet(const CResultSet& source, int i, int j) {
  for (unsigned k = 0; k < source.GetGames(); k++) {
    int w = int(source.vWhite[k]);
    int b = int(source.vBlack[k]);
    if (w == i && b == j)
      Append(0, 1, source.vResult[k], source.vRound[k]);
    else if (w == j && b == i)
      Append(1, 0, source.vResult[k], source.vRound[k]);
  }
}

// FNV-1a, with 0 kept for games without a round.
uint32_t CResultSet::RoundKey(const char* roundTag) {
  if (roundTag[0] == 0 || std::strcmp(roundTag, "?") == 0 ||
      std::strcmp(roundTag, "-") == 0)
    return NoRound;
  uint32_t hash = 2166136261u;
  for (const char* p = roundTag; *p; p++)
    hash = (hash ^ uint8_t(*p)) * 16777619u;
  return hash == NoRound ? 1 : hash;
}

void CResultSet::Append(unsigned w, unsigned b, unsigned r, uint32_t round) {
  FATAL(r > 2);
  vWhite.push_back(w);
  vBlack.push_back(b);
  vResult.push_back(r);
  vRound.push_back(round);
  if (w >= Players) Players = w + 1;
  if (b >= Players) Players = b + 1;
}

void CResultSet::RemoveGame(int i) {
  vWhite[i] = vWhite.back();
  vBlack[i] = vBlack.back();
  vResult[i] = vResult.back();
  vRound[i] = vRound.back();
  vWhite.pop_back();
  vBlack.pop_back();
  vResult.pop_back();
  vRound.pop_back();
}

unsigned CResultSet::CountGames(unsigned player) const {
  unsigned count = 0;
  for (unsigned k = 0; k < GetGames(); k++)
    if (vWhite[k] == player || vBlack[k] == player) count++;
  return count;
}

void CResultSet::Reset() {
  vWhite.clear();
  vBlack.clear();
  vResult.clear();
  vRound.clear();
  Players = 0;
  vSourceFile.clear();
  GamesByHand = 0;
}

void CResultSet::AddSourceFile(const std::string& baseName) {
  if (std::find(vSourceFile.begin(), vSourceFile.end(), baseName) ==
      vSourceFile.end())
    vSourceFile.push_back(baseName);
}

void CResultSet::Truncate(unsigned games, unsigned players) {
  for (std::vector<uint32_t>* v : {&vWhite, &vBlack, &vResult, &vRound}) {
    v->resize(std::min(std::size_t(games), v->size()));
    v->shrink_to_fit();
  }
  Players = players;
}

std::vector<uint32_t> CResultSet::CountGamesPerPlayer() const {
  std::vector<uint32_t> count(Players, 0);
  for (unsigned k = 0; k < GetGames(); k++) {
    count[vWhite[k]]++;
    if (vBlack[k] != vWhite[k]) count[vBlack[k]]++;
  }
  return count;
}

void CResultSet::KeepGames(const std::vector<uint32_t>& games) {
  std::vector<uint32_t> white, black, result, round;
  white.reserve(games.size());
  black.reserve(games.size());
  result.reserve(games.size());
  round.reserve(games.size());
  for (uint32_t g : games) {
    white.push_back(vWhite[g]);
    black.push_back(vBlack[g]);
    result.push_back(vResult[g]);
    round.push_back(vRound[g]);
  }
  vWhite.swap(white);
  vBlack.swap(black);
  vResult.swap(result);
  vRound.swap(round);
}

void CResultSet::RemovePlayer(unsigned player) {
  for (int i = int(GetGames()); --i >= 0;)
    if (vWhite[i] == player || vBlack[i] == player) RemoveGame(i);
}

// Gives the same order as calling RemovePlayer for each rare player in
// increasing number, without scanning all games once per player.
//
// Each of those calls is a "pass". Pass j removes the games whose first rare
// player (in pass order) is its player: its holes. If the set holds L games
// before pass j and pass j has h holes, it ends with L - h games, and:
//  - the top h slots [L - h, L) behave as a set of their own: RemoveGame
//    there only ever moves games within them. What survives there forms the
//    pending list of pass j.
//  - every hole below L - h is filled with the last pending game, holes
//    taken from the highest down; every other slot below keeps its game.
// So one sweep over the slots from the last down does every pass at once:
// the game seen at slot i is followed through the passes, each pass whose
// hole it is replacing it by that pass's last pending game, up to the pass
// whose top slots hold i (where it joins that pass's pending list) or to the
// end (where it is the final game at slot i). Each slot adds at most one
// game to a pending list and each replacement takes one off, so the work is
// linear in games plus players.
void CResultSet::RemoveRarePlayers(int n) {
  const uint32_t none = UINT32_MAX;
  std::vector<uint32_t> count = CountGamesPerPlayer();
  std::vector<uint32_t> passOfPlayer(Players, none);
  uint32_t passes = 0;
  for (unsigned p = 0; p < Players; p++)
    if (int64_t(count[p]) < int64_t(n)) passOfPlayer[p] = passes++;
  if (passes == 0) return;

  const uint32_t games = GetGames();
  std::vector<uint32_t> passOfGame(games);
  std::vector<uint32_t> holes(passes, 0);
  for (uint32_t k = 0; k < games; k++) {
    uint32_t pass = std::min(passOfPlayer[vWhite[k]], passOfPlayer[vBlack[k]]);
    passOfGame[k] = pass;
    if (pass != none) holes[pass]++;
  }

  // Pass j starts with top[j] games and ends with lower[j]; its top slots
  // are [lower[j], top[j]). Once they are swept, its pending list is
  // pending[lower[j], top[j]), top[j] coming down as games leave it.
  std::vector<uint32_t> lower(passes), top(passes);
  uint32_t length = games;
  for (uint32_t j = 0; j < passes; j++) {
    top[j] = length;
    length -= holes[j];
    lower[j] = length;
  }

  std::vector<uint32_t> pending(games);
  std::vector<uint32_t> kept(length);
  uint32_t stage = 0;  // the pass whose top slots hold slot i, or passes
  for (uint32_t i = games; i-- > 0;) {
    while (stage < passes && i < lower[stage]) stage++;
    uint32_t g = i;
    while (passOfGame[g] < stage) {
      uint32_t pass = passOfGame[g];
      FATAL(top[pass] <= lower[pass]);
      g = pending[--top[pass]];
    }
    if (stage == passes) {
      kept[i] = g;
    } else {
      // RemoveGame within the top slots of this pass.
      pending[i] = g;
      if (passOfGame[g] == stage) pending[i] = pending[--top[stage]];
    }
  }
  KeepGames(kept);
}

void CResultSet::PackPlayers(std::vector<std::string>& names) {
  std::vector<uint32_t> count = CountGamesPerPlayer();
  std::vector<uint32_t> newNumber(Players);
  std::vector<std::string> keptNames;
  unsigned retained = 0;
  for (unsigned k = 0; k < Players; k++) {
    newNumber[k] = retained;
    if (count[k] == 0) continue;
    keptNames.push_back(k < names.size() ? std::move(names[k]) : "");
    retained++;
  }
  for (unsigned k = 0; k < GetGames(); k++) {
    vWhite[k] = newNumber[vWhite[k]];
    vBlack[k] = newNumber[vBlack[k]];
  }
  Players = retained;
  names.swap(keptNames);
}

namespace {
// Players reached from start: a game lets a reached White reach Black unless
// its result is the forbidden one, and a reached Black reach White unless its
// result is the forbidden one seen from Black's side (2 - forbidden).
std::vector<char> Reach(const CResultSet& rs, unsigned start, int forbidden) {
  const unsigned players = rs.GetPlayers();
  const int64_t fromWhite = forbidden;
  const int64_t fromBlack = 2 - int64_t(forbidden);

  // Directed links as adjacency lists: first[p] .. first[p + 1] in target.
  std::vector<uint32_t> first(players + 1, 0);
  for (unsigned k = 0; k < rs.GetGames(); k++) {
    if (rs.GetResult(k) != fromWhite) first[rs.GetWhite(k) + 1]++;
    if (rs.GetResult(k) != fromBlack) first[rs.GetBlack(k) + 1]++;
  }
  for (unsigned p = 0; p < players; p++) first[p + 1] += first[p];
  std::vector<uint32_t> target(first[players]);
  std::vector<uint32_t> next(first.begin(), first.end() - 1);
  for (unsigned k = 0; k < rs.GetGames(); k++) {
    if (rs.GetResult(k) != fromWhite)
      target[next[rs.GetWhite(k)]++] = rs.GetBlack(k);
    if (rs.GetResult(k) != fromBlack)
      target[next[rs.GetBlack(k)]++] = rs.GetWhite(k);
  }

  std::vector<char> reached(players, 0);
  std::vector<uint32_t> stack(1, start);
  reached[start] = 1;
  while (!stack.empty()) {
    uint32_t p = stack.back();
    stack.pop_back();
    for (uint32_t e = first[p]; e < first[p + 1]; e++)
      if (!reached[target[e]]) {
        reached[target[e]] = 1;
        stack.push_back(target[e]);
      }
  }
  return reached;
}
}  // namespace

unsigned CResultSet::Connect(unsigned player, int forbidden,
                             std::vector<std::string>& names) {
  if (player >= Players) return player;
  std::vector<char> connected = Reach(*this, player, forbidden);

  std::vector<uint32_t> newNumber(Players);
  std::vector<std::string> keptNames;
  unsigned count = 0;
  for (unsigned p = 0; p < Players; p++) {
    newNumber[p] = count;
    if (!connected[p]) continue;
    keptNames.push_back(p < names.size() ? std::move(names[p]) : "");
    count++;
  }

  // The games among connected players, renumbered, as if appended one by
  // one to an empty set: Players ends one above the highest number used.
  std::vector<uint32_t> kept;
  for (uint32_t k = 0; k < GetGames(); k++)
    if (connected[vWhite[k]] && connected[vBlack[k]]) kept.push_back(k);
  KeepGames(kept);
  Players = 0;
  for (uint32_t k = 0; k < GetGames(); k++) {
    vWhite[k] = newNumber[vWhite[k]];
    vBlack[k] = newNumber[vBlack[k]];
    Players = std::max(Players, std::max(vWhite[k], vBlack[k]) + 1);
  }
  names.swap(keptNames);
  return newNumber[player];
}

unsigned CResultSet::MergePlayers(const std::vector<uint32_t>& into) {
  std::vector<uint32_t> kept;
  unsigned players = Players;
  for (uint32_t k = 0; k < GetGames(); k++) {
    const uint32_t w = into[vWhite[k]], b = into[vBlack[k]];
    if (w == b && vWhite[k] != vBlack[k]) continue;
    kept.push_back(k);
    players = std::max(players, std::max(w, b) + 1);
  }
  const unsigned removed = GetGames() - unsigned(kept.size());
  KeepGames(kept);
  for (uint32_t k = 0; k < GetGames(); k++) {
    vWhite[k] = into[vWhite[k]];
    vBlack[k] = into[vBlack[k]];
  }
  Players = players;
  return removed;
}

unsigned CResultSet::KeepGamesBetween(const std::vector<char>& chosen) {
  std::vector<uint32_t> kept;
  for (uint32_t k = 0; k < GetGames(); k++)
    if (chosen[vWhite[k]] && chosen[vBlack[k]]) kept.push_back(k);
  const unsigned removed = GetGames() - unsigned(kept.size());
  KeepGames(kept);
  return removed;
}

unsigned CResultSet::RemoveGamesOf(const std::vector<char>& chosen) {
  std::vector<uint32_t> kept;
  for (uint32_t k = 0; k < GetGames(); k++)
    if (!chosen[vWhite[k]] && !chosen[vBlack[k]]) kept.push_back(k);
  const unsigned removed = GetGames() - unsigned(kept.size());
  KeepGames(kept);
  return removed;
}
