#include "model/CCondensedResults.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/FatalError.h"
#include "results/CResultSet.h"

namespace {

// A game seen from one of its players is the other player and a code: the
// result, plus BlackSide when the player had Black; a side packs both, the
// opponent above the code's three bits.
enum { BlackSide = 4, CodeBits = 3 };

// The game sides of a range of players, each player's latest game first:
// the sides of player First + r are vSide[vStart[r]] to vSide[vStart[r + 1]].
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

// A count as the single-precision count incremented game by game would be:
// exact up to 2^24, where adding one no longer changes it.
float FloatCount(uint32_t n) {
  return float(std::min<uint32_t>(n, uint32_t(1) << 24));
}

// A draw count plus two shares, each sum rounded to single precision. Kept
// out of line: inlined, GCC 12 at -O2 updates the two adjacent draw counts
// of an entry together in double precision and rounds only once, after
// both additions, which changes the last bit of some counts.
__attribute__((noinline)) void AddShares(float& count, double first,
                                         double second) {
  count = float(count + first);
  count = float(count + second);
}

}  // namespace

CCondensedResults::CCondensedResults(const CResultSet& rs)
    : Players(int(rs.GetPlayers())), vFirst(size_t(Players) + 1, 0) {
  Build(rs);
}

uint32_t CCondensedResults::WideIndex(const CCompactEntry& e) {
  uint32_t index;
  std::memcpy(&index, &e.tReal[0][1], sizeof index);
  return index;
}

// Small counts go into the entry; others apart, the entry numbering them.
void CCondensedResults::SetCounts(CCompactEntry& e,
                                  const uint32_t (&count)[2][3], int games) {
  bool small = true;
  for (int c = 0; c < 2; c++)
    for (int r = 0; r < 3; r++) small &= count[c][r] < CCompactEntry::Wide;
  e.d_ij = FloatCount(count[0][CCompactEntry::Draws]);
  e.d_ji = FloatCount(count[1][CCompactEntry::Draws]);
  if (small) {
    for (int c = 0; c < 2; c++)
      for (int r = 0; r < 3; r++) e.tReal[c][r] = uint8_t(count[c][r]);
    return;
  }
  FATAL(vWide.size() >= UINT32_MAX);
  CWideCounts w{};
  for (int c = 0; c < 2; c++)
    for (int r = 0; r < 3; r++) w.tReal[c][r] = FloatCount(count[c][r]);
  w.Games = games;
  const uint32_t index = uint32_t(vWide.size());
  vWide.push_back(w);
  e.tReal[0][0] = CCompactEntry::Wide;
  std::memcpy(&e.tReal[0][1], &index, sizeof index);
}

// The entries are the ones a scan of the games from the last to the first
// would produce, claiming for each new opponent the highest free slot of
// the player's list: a player's opponents take the slots from the highest
// down, in the order of the pair's most recent game. The games are sorted by
// player (latest first), a range of players at a time, so that each
// player's list is built from its own games alone, with a marker array
// instead of scans; a first round counts the entries, a second one fills
// them.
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
  auto sides = [&](int i, size_t& begin, size_t& end) {
    begin = lists.vStart[size_t(i - lists.First)];
    end = lists.vStart[size_t(i - lists.First) + 1];
  };

  std::vector<int> vMark(size_t(Players), -1);
  for (size_t r = 0; r + 1 < vBound.size(); r++) {
    collect(r);
    for (int i = lists.First; i < lists.End; i++) {
      size_t begin, end, count = 0;
      sides(i, begin, end);
      for (size_t s = begin; s < end; s++) {
        const int j = int(lists.vSide[s] >> CodeBits);
        if (vMark[size_t(j)] != i) {
          vMark[size_t(j)] = i;
          count++;
        }
      }
      vFirst[size_t(i) + 1] = vFirst[size_t(i)] + count;
    }
  }
  vEntry.resize(vFirst.back());

  std::fill(vMark.begin(), vMark.end(), -1);
  std::vector<int> vSlotOf(size_t(Players), -1);
  struct CCounts {
    uint32_t tCount[2][3];
    int Games;
  };
  std::vector<CCounts> vCounts;
  for (size_t r = 0; r + 1 < vBound.size(); r++) {
    collect(r);
    for (int i = lists.First; i < lists.End; i++) {
      size_t begin, end;
      sides(i, begin, end);
      CCompactEntry* entry = vEntry.data() + vFirst[size_t(i)];
      int free = GetOpponents(i);
      vCounts.assign(size_t(free), CCounts{});
      for (size_t s = begin; s < end; s++) {
        const int j = int(lists.vSide[s] >> CodeBits);
        if (vMark[size_t(j)] != i) {
          vMark[size_t(j)] = i;
          vSlotOf[size_t(j)] = --free;
          entry[free].Opponent = j;
        }
        const unsigned code = lists.vSide[s] & ((1u << CodeBits) - 1);
        CCounts& c = vCounts[size_t(vSlotOf[size_t(j)])];
        c.Games++;
        c.tCount[code >= BlackSide][2 - (code & (BlackSide - 1))]++;
      }
      for (int k = 0; k < GetOpponents(i); k++)
        SetCounts(entry[k], vCounts[size_t(k)].tCount,
                  vCounts[size_t(k)].Games);
    }
  }
}

int CCondensedResults::Games(const CCompactEntry& e) const {
  if (e.tReal[0][0] == CCompactEntry::Wide) return vWide[WideIndex(e)].Games;
  int games = 0;
  for (int c = 0; c < 2; c++)
    for (int r = 0; r < 3; r++) games += e.tReal[c][r];
  return games;
}

CCondensedResult CCondensedResults::GetResult(int i, int k) const {
  const CCompactEntry& e = Entries(i)[k];
  float real[2][3];
  RealCounts(e, real);
  return {e.Opponent, Games(e),   real[0][0], e.d_ij,
          real[0][2], real[1][0], e.d_ji,     real[1][2]};
}

CCondensedResult CCondensedResults::GetRealResult(int i, int k) const {
  const CCompactEntry& e = Entries(i)[k];
  float real[2][3];
  RealCounts(e, real);
  return {e.Opponent, Games(e),   real[0][0], real[0][1],
          real[0][2], real[1][0], real[1][1], real[1][2]};
}

// The entry keeps the counts apart, as given: its real games are e.Games,
// and its draws, prior included, are also its real ones.
void CCondensedResults::SetResult(int i, int k, const CCondensedResult& e) {
  CCompactEntry& entry = vEntry[vFirst[size_t(i)] + size_t(k)];
  FATAL(vWide.size() >= UINT32_MAX);
  const uint32_t index = uint32_t(vWide.size());
  vWide.push_back(
      {{{e.w_ij, e.d_ij, e.l_ij}, {e.w_ji, e.d_ji, e.l_ji}}, e.Games});
  entry.tReal[0][0] = CCompactEntry::Wide;
  std::memcpy(&entry.tReal[0][1], &index, sizeof index);
  entry.d_ij = e.d_ij;
  entry.d_ji = e.d_ji;
}

int CCondensedResults::FindSlot(int player, int opponent) const {
  for (int k = GetOpponents(player); --k >= 0;)
    if (Entries(player)[k].Opponent == opponent) return k;
  FATAL(1);
  return 0;  // not reached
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
  std::vector<int> vTrue(static_cast<size_t>(Players));
  for (int i = 0; i < Players; i++) vTrue[size_t(i)] = CountTrueGames(i);
  for (int i = Players; --i >= 0;)
    for (int k = GetOpponents(i); --k >= 0;) {
      CCompactEntry& e = vEntry[vFirst[size_t(i)] + size_t(k)];
      const int j = e.Opponent;
      const int games = Games(e);
      const double own = q * games / vTrue[size_t(i)];
      const double other = q * games / vTrue[size_t(j)];
      const double first = j <= i ? own : other;
      const double second = j < i ? other : own;
      AddShares(e.d_ij, first, second);
      AddShares(e.d_ji, first, second);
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
    const CCompactEntry& e = Entries(player)[k];
    sum += e.d_ij + e.d_ji;
  }
  return float(sum);
}

int CCondensedResults::CountTrueGames(int player) const {
  int sum = 0;
  for (int k = GetOpponents(player); --k >= 0;)
    sum += Games(Entries(player)[k]);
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
    const CCompactEntry& e = Entries(player)[k];
    const int g = Games(e);
    sum += g * pdElo[e.Opponent];
    games += g;
  }
  return games > 0 ? sum / games : 0;
}

// The real games' statistics are those of the counts without the prior,
// summed the same way.
float CCondensedResults::RealGames(int player, int k) const {
  float real[2][3];
  RealCounts(Entries(player)[k], real);
  return real[0][0] + real[0][1] + real[0][2] + real[1][0] + real[1][1] +
         real[1][2];
}

double CCondensedResults::RealPoints(int player, int k) const {
  float real[2][3];
  RealCounts(Entries(player)[k], real);
  return real[0][0] + real[1][2] + 0.5f * (real[0][1] + real[1][1]);
}

float CCondensedResults::CountRealGames(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;) sum += RealGames(player, k);
  return float(sum);
}

float CCondensedResults::CountRealDraws(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;) {
    float real[2][3];
    RealCounts(Entries(player)[k], real);
    sum += real[0][1] + real[1][1];
  }
  return float(sum);
}

double CCondensedResults::RealScore(int player) const {
  double sum = 0;
  for (int k = GetOpponents(player); --k >= 0;) sum += RealPoints(player, k);
  return sum;
}
