#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "match/MatchCounts.h"
#include "results/CResultSet.h"
#include "results/GamePairs.h"

namespace {

// Result codes: 2 = White wins, 1 = draw, 0 = Black wins.
struct SGame {
  unsigned white, black, result;
  const char* round;
};

CResultSet MakeSet(const std::vector<SGame>& games) {
  CResultSet rs;
  for (const SGame& g : games)
    rs.Append(g.white, g.black, g.result, CResultSet::RoundKey(g.round));
  return rs;
}

std::array<uint64_t, PairKinds> Pairs(uint64_t ll, uint64_t ld, uint64_t m,
                                      uint64_t wd, uint64_t ww) {
  return {ll, ld, m, wd, ww};
}

// Player 0 against 1 and 2; games written as they finish, so a pair's
// games are joined by their round, and seen from player 0 whatever its
// colour.
TEST(MatchCounts, CountsOfEachOpponentFromThePlayersView) {
  const CResultSet rs = MakeSet({
      {0, 1, 2, "1"},  // 0 wins as White
      {0, 1, 1, "2"},  // draw
      {1, 0, 0, "1"},  // 0 wins as Black: the pair of round 1, WW
      {1, 0, 2, "2"},  // 0 loses: the pair of round 2, LD
      {2, 0, 1, "1"},  // draw with player 2, its pair follows
      {0, 2, 0, "1"},  // 0 loses: LD
      {0, 2, 2, "3"},  // unpaired win
      {1, 2, 2, ""},   // not player 0's game
  });
  const std::vector<CMatchCounts> by =
      CountByOpponent(rs, FormGameUnits(rs), 0);
  ASSERT_EQ(by.size(), 3u);
  EXPECT_EQ(by[0].Games(), 0u);

  EXPECT_EQ(by[1].wins, 2u);
  EXPECT_EQ(by[1].losses, 1u);
  EXPECT_EQ(by[1].draws, 1u);
  EXPECT_EQ(by[1].pairs, Pairs(0, 1, 0, 0, 1));
  EXPECT_EQ(by[1].unpaired, 0u);
  EXPECT_EQ(by[1].HalfPoints(), 5u);

  EXPECT_EQ(by[2].wins, 1u);
  EXPECT_EQ(by[2].losses, 1u);
  EXPECT_EQ(by[2].draws, 1u);
  EXPECT_EQ(by[2].pairs, Pairs(0, 1, 0, 0, 0));
  EXPECT_EQ(by[2].unpaired, 1u);

  // Player 1's view of the same games: the mirror image.
  const std::vector<CMatchCounts> of1 =
      CountByOpponent(rs, FormGameUnits(rs), 1);
  EXPECT_EQ(of1[0].wins, 1u);
  EXPECT_EQ(of1[0].losses, 2u);
  EXPECT_EQ(of1[0].pairs, Pairs(1, 0, 0, 1, 0));
  EXPECT_EQ(of1[2].wins, 1u);
  EXPECT_EQ(of1[2].unpaired, 1u);

  CMatchCounts pooled;
  pooled.Add(by[1]);
  pooled.Add(by[2]);
  EXPECT_EQ(pooled.Games(), 7u);
  EXPECT_EQ(pooled.Pairs(), 3u);
  EXPECT_EQ(pooled.unpaired, 1u);
  EXPECT_EQ(pooled.pairs, Pairs(0, 2, 0, 0, 1));
}

// The pairs are the basis from 90 % of the games paired on.
TEST(MatchCounts, PairsAreTheBasisFromNinetyPercent) {
  struct SCase {
    uint64_t pairs, unpaired;
    bool fBasis;
  } const tCase[] = {{9, 2, true},   // 18 of 20 games
                     {8, 2, false},  // 16 of 18: 88.9 %
                     {45, 10, true}, {44, 10, false},
                     {0, 0, false},  {1, 0, true}};
  for (const SCase& c : tCase) {
    CMatchCounts counts;
    counts.pairs[PairMiddle] = c.pairs;
    counts.draws = 2 * c.pairs + c.unpaired;
    counts.unpaired = c.unpaired;
    EXPECT_EQ(counts.PairsAreBasis(), c.fBasis)
        << c.pairs << " pairs, " << c.unpaired << " unpaired";
  }
  EXPECT_FALSE(TrinomialCounts(5, 5, 5).PairsAreBasis());
  EXPECT_TRUE(PentanomialCounts(Pairs(0, 0, 1, 0, 0)).PairsAreBasis());
}

// Counts typed in of one kind: the other is unknown; games and points come
// from those known.
TEST(MatchCounts, CountsTypedIn) {
  const CMatchCounts pairs = PentanomialCounts(Pairs(1, 2, 3, 4, 5));
  EXPECT_FALSE(pairs.fGamesKnown);
  EXPECT_EQ(pairs.Games(), 30u);
  EXPECT_EQ(pairs.HalfPoints(), 2u + 6 + 12 + 20);
  const CMatchCounts games = TrinomialCounts(3, 2, 5);
  EXPECT_FALSE(games.fPairsKnown);
  EXPECT_EQ(games.Games(), 10u);
  EXPECT_EQ(games.HalfPoints(), 11u);
}

}  // namespace
