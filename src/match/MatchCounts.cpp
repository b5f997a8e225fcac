/*
 * Tallies one player's results and derives totals from whichever basis is known, single games or
 * pairs. The fGamesKnown and fPairsKnown flags select the counts that the totals read, so they
 * must be kept in step with the tallies. CountByOpponent walks the units once and fills both bases
 * together: a pair adds two games and one pair outcome, a lone game adds one game and one to
 * unpaired.
 */
#include "match/MatchCounts.h"

#include "results/CResultSet.h"
#include "results/GamePairs.h"

uint64_t CMatchCounts::Games() const {
  if (fGamesKnown) return wins + losses + draws;
  return 2 * Pairs() + unpaired;
}

uint64_t CMatchCounts::Pairs() const {
  uint64_t n = 0;
  for (uint64_t count : pairs) n += count;
  return n;
}

uint64_t CMatchCounts::HalfPoints() const {
  if (fGamesKnown) return 2 * wins + draws;
  uint64_t halfPoints = 0;
  // The index of a pair outcome is its worth in half points. Pairs {0, 1, 2, 0, 1} give 1 + 4 + 4
  // = 9 half points out of 16.
  for (int k = 0; k < PairKinds; k++) halfPoints += uint64_t(k) * pairs[k];
  return halfPoints;
}

bool CMatchCounts::PairsAreBasis() const {
  if (!fPairsKnown || Pairs() == 0) return false;
  // The 90 % test in integers, free of rounding: with 100 games, 45 pairs pass (900 >= 900) and 44
  // do not (880).
  return !fGamesKnown || 20 * Pairs() >= 9 * Games();
}

void CMatchCounts::Add(const CMatchCounts& other) {
  // A basis missing on either side is missing from the sum, whose tallies would leave out that
  // side's outcomes.
  fGamesKnown = fGamesKnown && other.fGamesKnown;
  fPairsKnown = fPairsKnown && other.fPairsKnown;
  wins += other.wins;
  losses += other.losses;
  draws += other.draws;
  for (int k = 0; k < PairKinds; k++) pairs[k] += other.pairs[k];
  unpaired += other.unpaired;
}

CMatchCounts TrinomialCounts(uint64_t wins, uint64_t losses, uint64_t draws) {
  CMatchCounts counts;
  counts.fPairsKnown = false;
  counts.wins = wins;
  counts.losses = losses;
  counts.draws = draws;
  return counts;
}

CMatchCounts PentanomialCounts(const std::array<uint64_t, PairKinds>& pairs) {
  CMatchCounts counts;
  counts.fGamesKnown = false;
  counts.pairs = pairs;
  return counts;
}

namespace {

// The player's points in the game, in half points; the player is White or
// Black of it.
unsigned HalfPointsOf(const CResultSet& rs, unsigned game, unsigned player) {
  const unsigned result = rs.GetResult(game);  // 2 = White wins
  return rs.GetWhite(game) == player ? result : 2 - result;
}

unsigned OpponentOf(const CResultSet& rs, unsigned game, unsigned player) {
  return rs.GetWhite(game) == player ? rs.GetBlack(game) : rs.GetWhite(game);
}

bool Plays(const CResultSet& rs, unsigned game, unsigned player) {
  return rs.GetWhite(game) == player || rs.GetBlack(game) == player;
}

void CountGame(CMatchCounts& counts, unsigned halfPoints) {
  if (halfPoints == 2)
    counts.wins++;
  else if (halfPoints == 1)
    counts.draws++;
  else
    counts.losses++;
}

}  // namespace

std::vector<CMatchCounts> CountByOpponent(const CResultSet& rs,
                                          const std::vector<CGameUnit>& units,
                                          unsigned player) {
  std::vector<CMatchCounts> byOpponent(rs.GetPlayers());
  for (const CGameUnit& unit : units) {
    // Testing the first game alone relies on both games of a pair having the same two players.
    if (!Plays(rs, unit.first, player)) continue;
    const unsigned opponent = OpponentOf(rs, unit.first, player);
    if (opponent == player) continue;
    CMatchCounts& counts = byOpponent[opponent];
    const unsigned first = HalfPointsOf(rs, unit.first, player);
    CountGame(counts, first);
    if (!unit.IsPair()) {
      counts.unpaired++;
      continue;
    }
    const unsigned second = HalfPointsOf(rs, unit.second, player);
    CountGame(counts, second);
    // The sum runs from 0 to 4 and so matches the enum's order; a win and a loss (2 + 0) and two
    // draws (1 + 1) both land on PairMiddle.
    counts.pairs[first + second]++;
  }
  return byOpponent;
}
