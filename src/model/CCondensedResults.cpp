#include "model/CCondensedResults.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/FatalError.h"
#include "results/CResultSet.h"

namespace {

// A game seen from one of its players is the other player and a code: the
// result, plus BlackSide when the player had Black; a side packs both, the
// opponent above the code's three bits.
enum { BlackSide = 4, CodeBits = 3 };

// Adds one game to the pair, seen from its lower-numbered player.
void AddSide(CPairCounts& p, unsigned code) {
  p.Games++;
  const int white = code >= BlackSide;  // 1: the other player had White
  switch (code & (BlackSide - 1)) {
    case 2: p.tCount[white][0]++; break;
    case 1: p.tCount[white][1]++; break;
    default: p.tCount[white][2]++; break;
  }
}

// The game sides of a range of players, each player's latest game first:
// the sides of player lo + r are vSide[vStart[r]] to vSide[vStart[r + 1]].
struct CSideLists {
  int First = 0, End = 0;
  std::vector<size_t> vStart;
  std::vector<uint32_t> vSide;
};

void CollectSides(const CResultSet& rs, const std::vector<size_t>& vSides,
                  int first, int end, CSideLists& lists) {
  lists.First = first;
  lists.End = end;
  lists.vStart.assign(size_t(end - first) + 1, 0);
  for (int i = first; i < end; i++)
    lists.vStart[size_t(i - first) + 1] =
        lists.vStart[size_t(i - first)] + vSides[size_t(i)];
  lists.vSide.assign(lists.vStart.back(), 0);
  std::vector<size_t> vNext(lists.vStart.begin(), lists.vStart.end() - 1);
  auto add = [&](unsigned player, unsigned opponent, unsigned code) {
    if (int(player) >= first && int(player) < end)
      lists.vSide[vNext[player - unsigned(first)]++] =
          uint32_t(opponent) << CodeBits | code;
  };
  for (unsigned g = rs.GetGames(); g-- > 0;) {
    const unsigned w = rs.GetWhite(g), b = rs.GetBlack(g), r = rs.GetResult(g);
    add(w, b, r);
    add(b, w, r + BlackSide);
  }
}

// The ranges of players whose sides are collected together: about an eighth
// of all the sides each, so that the lists of a big set stay small beside
// its entries; a small set is one range.
std::vector<int> PlayerRanges(const std::vector<size_t>& vSides) {
  size_t total = 0;
  for (size_t s : vSides) total += s;
  const size_t share = std::max(total / 8 + 1, size_t(1) << 22);
  std::vector<int> vBound{0};
  size_t sum = 0;
  for (size_t i = 0; i < vSides.size(); i++) {
    sum += vSides[i];
    if (sum >= share) {
      vBound.push_back(int(i) + 1);
      sum = 0;
    }
  }
  if (vBound.back() != int(vSides.size())) vBound.push_back(int(vSides.size()));
  return vBound;
}

}  // namespace

CCondensedResults::CCondensedResults(const CResultSet& rs)
    : Players(int(rs.GetPlayers())), vFirst(size_t(Players) + 1, 0) {
  Build(rs);
}

// The entries are the ones a scan of the games from the last to the first
// would produce, claiming for each new opponent the highest free slot of
// the player's list: a player's opponents take the slots from the highest
// down, in the order of the pair's most recent game. The games are sorted by
// player (latest first), a range of players at a time, so that each
// player's list is built from its own games alone, with a marker array
// instead of scans; a first round counts the entries and the pairs, a
// second one fills them.
//
// Pairs are numbered player after player, each player's pairs with himself
// and higher-numbered opponents by increasing opponent. A player meets the
// lower-numbered players' pairs in that same order, since players are taken
// by increasing number: each lower player's next pair is his.
void CCondensedResults::Build(const CResultSet& rs) {
  FATAL(uint64_t(Players) >= (uint64_t(1) << (32 - CodeBits)));
  std::vector<size_t> vSides(size_t(Players), 0);
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    vSides[rs.GetWhite(g)]++;
    vSides[rs.GetBlack(g)]++;
  }
  const std::vector<int> vBound = PlayerRanges(vSides);
  CSideLists lists;
  auto collect = [&](size_t r) {
    if (lists.First != vBound[r] || lists.End != vBound[r + 1])
      CollectSides(rs, vSides, vBound[r], vBound[r + 1], lists);
  };

  std::vector<int> vMark(size_t(Players), -1);
  size_t pairs = 0;
  for (size_t r = 0; r + 1 < vBound.size(); r++) {
    collect(r);
    for (int i = lists.First; i < lists.End; i++) {
      int count = 0;
      for (size_t s = lists.vStart[size_t(i - lists.First)];
           s < lists.vStart[size_t(i - lists.First) + 1]; s++) {
        const int j = int(lists.vSide[s] >> CodeBits);
        if (vMark[size_t(j)] != i) {
          vMark[size_t(j)] = i;
          count++;
          pairs += j >= i;
        }
      }
      vFirst[size_t(i) + 1] = vFirst[size_t(i)] + size_t(count);
    }
  }
  FATAL(pairs > UINT32_MAX);
  vSlot.resize(vFirst.back());
  vPair.assign(pairs, CPairCounts{});

  std::fill(vMark.begin(), vMark.end(), -1);
  std::vector<int> vSlotOf(size_t(Players), -1);
  std::vector<uint32_t> vNextPair(size_t(Players), 0);
  std::vector<std::pair<int, int>> vHigher;  // opponent, slot
  uint32_t nextPair = 0;
  for (size_t r = 0; r + 1 < vBound.size(); r++) {
    collect(r);
    for (int i = lists.First; i < lists.End; i++) {
      const size_t begin = lists.vStart[size_t(i - lists.First)];
      const size_t end = lists.vStart[size_t(i - lists.First) + 1];
      CPairSlot* slot = vSlot.data() + vFirst[size_t(i)];
      int free = GetOpponents(i);
      vHigher.clear();
      for (size_t s = begin; s < end; s++) {
        const int j = int(lists.vSide[s] >> CodeBits);
        if (vMark[size_t(j)] == i) continue;
        vMark[size_t(j)] = i;
        vSlotOf[size_t(j)] = --free;
        slot[free].Opponent = j;
        if (j < i)
          slot[free].Pair = vNextPair[size_t(j)]++;
        else
          vHigher.push_back({j, free});
      }
      std::sort(vHigher.begin(), vHigher.end());
      for (const auto& h : vHigher) slot[h.second].Pair = nextPair++;
      vNextPair[size_t(i)] = nextPair - uint32_t(vHigher.size());
      if (!vHigher.empty() && vHigher.front().first == i)
        vNextPair[size_t(i)]++;

      // Each game is counted by the pair's lower-numbered player.
      for (size_t s = begin; s < end; s++) {
        const int j = int(lists.vSide[s] >> CodeBits);
        if (j >= i)
          AddSide(vPair[slot[vSlotOf[size_t(j)]].Pair],
                  lists.vSide[s] & ((1u << CodeBits) - 1));
      }
    }
  }
}

CCondensedResult CCondensedResults::GetResult(int i, int k) const {
  const CPairSlot& s = Slots(i)[k];
  const CPairCounts& p = vPair[s.Pair];
  const int own = CPairCounts::Side(i, s.Opponent);
  const float* w = p.tCount[own];
  const float* b = p.tCount[1 - own];
  return {s.Opponent, p.Games, w[0], w[1], w[2], b[0], b[1], b[2]};
}

void CCondensedResults::SetResult(int i, int k, const CCondensedResult& e) {
  const CPairSlot& s = Slots(i)[k];
  CPairCounts& p = vPair[s.Pair];
  const int own = CPairCounts::Side(i, s.Opponent);
  float* w = p.tCount[own];
  float* b = p.tCount[1 - own];
  w[0] = e.w_ij, w[1] = e.d_ij, w[2] = e.l_ij;
  b[0] = e.w_ji, b[1] = e.d_ji, b[2] = e.l_ji;
  p.Games = e.Games;
}

int CCondensedResults::FindSlot(int player, int opponent) const {
  for (int k = GetOpponents(player); --k >= 0;)
    if (Slots(player)[k].Opponent == opponent) return k;
  FATAL(1);
  return 0;  // not reached
}

// Each player i spreads prior/2 virtual draws over its entries in
// proportion to the real games, t = prior/4 * Games / (i's real games) on
// each colour, booked in the pair's counts seen from both players. Every
// draw count first receives the share of the higher-numbered player of the
// pair, then that of the lower one, in single precision.
void CCondensedResults::AddPrior(float prior) {
  const double q = prior * 0.25;
  std::vector<int> vTrue(static_cast<size_t>(Players));
  for (int i = 0; i < Players; i++) vTrue[size_t(i)] = CountTrueGames(i);
  for (int i = 0; i < Players; i++)
    for (int k = GetOpponents(i); --k >= 0;) {
      const CPairSlot& s = Slots(i)[k];
      if (s.Opponent < i) continue;  // the lower player's pair
      CPairCounts& p = vPair[s.Pair];
      const double first = q * p.Games / vTrue[size_t(s.Opponent)];
      const double second = q * p.Games / vTrue[size_t(i)];
      for (float* count : {&p.tCount[0][1], &p.tCount[1][1]}) {
        *count += first;
        *count += second;
      }
    }
}

float CCondensedResults::CountGames(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;) {
    const CCondensedResult e = GetResult(player, k);
    sum += e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji;
  }
  return float(sum);
}

float CCondensedResults::CountDraws(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;) {
    const CCondensedResult e = GetResult(player, k);
    sum += e.d_ij + e.d_ji;
  }
  return float(sum);
}

int CCondensedResults::CountTrueGames(int player) const {
  int sum = 0;
  for (int k = GetOpponents(player); --k >= 0;)
    sum += vPair[Slots(player)[k].Pair].Games;
  return sum;
}

double CCondensedResults::Score(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;) {
    const CCondensedResult e = GetResult(player, k);
    sum += e.w_ij + e.l_ji + 0.5f * (e.d_ij + e.d_ji);
  }
  return sum;
}

double CCondensedResults::AverageOpponent(int player,
                                          const double* pdElo) const {
  double sum = 0;
  int games = 0;
  for (int k = GetOpponents(player); --k >= 0;) {
    const CPairSlot& s = Slots(player)[k];
    const int g = vPair[s.Pair].Games;
    sum += g * pdElo[s.Opponent];
    games += g;
  }
  return games > 0 ? sum / games : 0;
}

float CCondensedResults::RealDraws(const CCondensedResult& e) {
  return float(double(e.Games) - e.w_ij - e.l_ij - e.w_ji - e.l_ji);
}

double CCondensedResults::RealPoints(const CCondensedResult& e) {
  return e.w_ij + e.l_ji + RealDraws(e) / 2;
}

float CCondensedResults::CountRealGames(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;)
    sum += float(vPair[Slots(player)[k].Pair].Games);
  return float(sum);
}

float CCondensedResults::CountRealDraws(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;)
    sum += RealDraws(GetResult(player, k));
  return float(sum);
}

double CCondensedResults::RealScore(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;)
    sum += RealPoints(GetResult(player, k));
  return sum;
}
