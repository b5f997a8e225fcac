#include "model/CCondensedResults.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/FatalError.h"
#include "results/CResultSet.h"

namespace {

// A game seen from one of its players is the other player and a code: the
// result, plus BlackSide when the player had Black.
enum { BlackSide = 4 };

void AddSide(CCondensedResult& e, unsigned code) {
  e.Games++;
  switch (code) {
    case 2: e.w_ij++; break;
    case 1: e.d_ij++; break;
    case 0: e.l_ij++; break;
    case BlackSide + 2: e.w_ji++; break;
    case BlackSide + 1: e.d_ji++; break;
    default: e.l_ji++; break;
  }
}

}  // namespace

CCondensedResults::CCondensedResults(const CResultSet& rs)
    : Players(int(rs.GetPlayers())), tOpponents(Players), tpResults(Players) {
  Build(rs);
}

// The entries are the ones a scan of the games from the last to the first
// would produce with FindOpponent: a player's opponents take the slots from
// the highest down, in the order of the pair's most recent game. The games
// are first sorted by player (latest first), so that each player's list is
// built from its own games alone, with a marker array instead of scans.
void CCondensedResults::Build(const CResultSet& rs) {
  const unsigned games = rs.GetGames();
  std::vector<size_t> vStart(size_t(Players) + 1, 0);
  for (unsigned g = 0; g < games; g++) {
    vStart[rs.GetWhite(g) + 1]++;
    vStart[rs.GetBlack(g) + 1]++;
  }
  for (int i = 0; i < Players; i++) vStart[i + 1] += vStart[i];

  std::vector<uint32_t> vOpponent(vStart[Players]);
  std::vector<uint8_t> vCode(vStart[Players]);
  std::vector<size_t> vNext(vStart.begin(), vStart.end() - 1);
  for (unsigned g = games; g-- > 0;) {
    const unsigned w = rs.GetWhite(g), b = rs.GetBlack(g), r = rs.GetResult(g);
    vOpponent[vNext[w]] = b;
    vCode[vNext[w]++] = uint8_t(r);
    vOpponent[vNext[b]] = w;
    vCode[vNext[b]++] = uint8_t(r + BlackSide);
  }

  // Distinct opponents of each player.
  std::vector<int> vMark(Players, -1);
  size_t entries = 0;
  for (int i = 0; i < Players; i++) {
    int count = 0;
    for (size_t s = vStart[i]; s < vStart[i + 1]; s++)
      if (vMark[vOpponent[s]] != i) {
        vMark[vOpponent[s]] = i;
        count++;
      }
    tOpponents[i] = count;
    entries += size_t(count);
  }

  vEntries.resize(entries);
  for (CCondensedResult& e : vEntries) e.Reset();
  CCondensedResult* p = vEntries.data();
  for (int i = 0; i < Players; i++) {
    tpResults[i] = p;
    p += tOpponents[i];
  }

  // Slots, highest first, in the order of first appearance (latest game).
  std::vector<int> vSlot(Players, -1);
  std::fill(vMark.begin(), vMark.end(), -1);
  for (int i = 0; i < Players; i++) {
    int free = tOpponents[i];
    for (size_t s = vStart[i]; s < vStart[i + 1]; s++) {
      const int j = int(vOpponent[s]);
      if (vMark[j] != i) {
        vMark[j] = i;
        vSlot[j] = --free;
        tpResults[i][free].Opponent = j;
      }
      AddSide(tpResults[i][vSlot[j]], vCode[s]);
    }
  }
}

CCondensedResult& CCondensedResults::FindOpponent(int player, int opponent) {
  for (int k = tOpponents[player]; --k >= 0;) {
    CCondensedResult& e = tpResults[player][k];
    if (e.Opponent == opponent) return e;
    if (e.Opponent < 0) {
      e.Opponent = opponent;
      return e;
    }
  }
  FATAL(1);
  return tpResults[player][0];  // not reached
}

// Each player i spreads prior/2 virtual draws over its entries in
// proportion to the real games, t = prior/4 * Games / (i's real games) on
// each colour, and books the same amount in the opponent's mirror entry.
// Players are taken from the last to the first, so every draw count first
// receives the share of the higher-numbered player of the pair, then that
// of the lower one; applying both shares per entry in that order gives the
// same single-precision sums without looking up the mirror entries.
void CCondensedResults::AddPrior(float prior) {
  const double q = prior * 0.25;
  std::vector<int> vTrue(Players);
  for (int i = 0; i < Players; i++) vTrue[i] = CountTrueGames(i);
  for (int i = Players; --i >= 0;)
    for (int k = tOpponents[i]; --k >= 0;) {
      CCondensedResult& e = tpResults[i][k];
      const int j = e.Opponent;
      const double own = q * e.Games / vTrue[i];
      const double other = q * e.Games / vTrue[j];
      const double first = j <= i ? own : other;
      const double second = j < i ? other : own;
      e.d_ij += first;
      e.d_ij += second;
      e.d_ji += first;
      e.d_ji += second;
    }
}

float CCondensedResults::CountGames(int player) const {
  double sum = 0;
  for (int k = tOpponents[player]; --k >= 0;) {
    const CCondensedResult& e = tpResults[player][k];
    sum += e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji;
  }
  return float(sum);
}

float CCondensedResults::CountDraws(int player) const {
  double sum = 0;
  for (int k = tOpponents[player]; --k >= 0;) {
    const CCondensedResult& e = tpResults[player][k];
    sum += e.d_ij + e.d_ji;
  }
  return float(sum);
}

int CCondensedResults::CountTrueGames(int player) const {
  int sum = 0;
  for (int k = tOpponents[player]; --k >= 0;) sum += tpResults[player][k].Games;
  return sum;
}

double CCondensedResults::Score(int player) const {
  double sum = 0;
  for (int k = tOpponents[player]; --k >= 0;) {
    const CCondensedResult& e = tpResults[player][k];
    sum += e.w_ij + e.l_ji + 0.5f * (e.d_ij + e.d_ji);
  }
  return sum;
}

double CCondensedResults::AverageOpponent(int player,
                                          const double* pdElo) const {
  double sum = 0;
  int games = 0;
  for (int k = tOpponents[player]; --k >= 0;) {
    const CCondensedResult& e = tpResults[player][k];
    sum += e.Games * pdElo[e.Opponent];
    games += e.Games;
  }
  return games > 0 ? sum / games : 0;
}
