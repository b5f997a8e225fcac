#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "model/CCondensedResults.h"
#include "results/CResultSet.h"
#include "support/PlainCondensedResults.h"

namespace {

CResultSet RandomSet(unsigned seed, int players, int games) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> player(0, players - 1), result(0, 2);
  CResultSet rs;
  for (int g = 0; g < games; g++) {
    int w = player(gen), b = player(gen);
    if (g % 7 != 3)  // a few games of a player against himself stay
      while (b == w && players > 1) b = player(gen);
    rs.Append(w, b, result(gen));
  }
  return rs;
}

// A random set with one pair that met hundreds of times, and a player who
// played himself hundreds of times: counts too large for an entry's bytes.
CResultSet HeavySet(unsigned seed) {
  CResultSet rs = RandomSet(seed, 6, 150);
  for (int g = 0; g < 700; g++) {
    rs.Append(1, 2, g % 5 == 0 ? 1 : 2);
    if (g % 2 == 0) rs.Append(2, 1, unsigned(g % 3));
    if (g % 2 == 1) rs.Append(4, 4, 1);
  }
  rs.Append(0, 1, 0);
  return rs;
}

void ExpectMirrored(CCondensedResults& crs) {
  for (int i = 0; i < crs.GetPlayers(); i++)
    for (int k = 0; k < crs.GetOpponents(i); k++) {
      const CCondensedResult e = crs.GetResult(i, k);
      const CCondensedResult m =
          crs.GetResult(e.Opponent, crs.FindSlot(e.Opponent, i));
      EXPECT_EQ(e.Games, m.Games);
      EXPECT_EQ(e.w_ij, m.w_ji);
      EXPECT_EQ(e.d_ij, m.d_ji);
      EXPECT_EQ(e.l_ij, m.l_ji);
      EXPECT_EQ(e.w_ji, m.w_ij);
      EXPECT_EQ(e.d_ji, m.d_ij);
      EXPECT_EQ(e.l_ji, m.l_ij);
    }
}

}  // namespace

TEST(CondensedResults, EmptySet) {
  CResultSet rs;
  CCondensedResults crs(rs);
  EXPECT_EQ(0, crs.GetPlayers());
  crs.AddPrior(2);
  EXPECT_EQ(0, crs.GetPlayers());
}

TEST(CondensedResults, PlayerWithoutGames) {
  CResultSet rs;
  rs.Append(2, 0, 2);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  const double elo[3] = {10, 20, 30};
  EXPECT_EQ(3, crs.GetPlayers());
  EXPECT_EQ(0, crs.GetOpponents(1));
  EXPECT_EQ(0.0f, crs.CountGames(1));
  EXPECT_EQ(0.0f, crs.CountDraws(1));
  EXPECT_EQ(0, crs.CountTrueGames(1));
  EXPECT_EQ(0.0, crs.Score(1));
  EXPECT_EQ(0.0, crs.AverageOpponent(1, elo));
  EXPECT_EQ(30.0, crs.AverageOpponent(0, elo));
}

TEST(CondensedResults, OneWhiteWinWithPrior) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  CCondensedResults crs(rs);
  const CCondensedResult e = crs.GetResult(0, 0);
  const CCondensedResult f = crs.GetResult(1, 0);
  EXPECT_EQ(1, e.Opponent);
  EXPECT_EQ(0, f.Opponent);
  EXPECT_EQ(1, e.Games);
  EXPECT_EQ(1.0f, e.w_ij);
  EXPECT_EQ(1, f.Games);
  EXPECT_EQ(1.0f, f.w_ji);
  EXPECT_EQ(1.0f, crs.CountGames(0));
  EXPECT_EQ(1.0, crs.Score(0));
  EXPECT_EQ(0.0, crs.Score(1));

  crs.AddPrior(2);
  for (const CCondensedResult& p : {crs.GetResult(0, 0), crs.GetResult(1, 0)}) {
    EXPECT_EQ(1.0f, p.d_ij);
    EXPECT_EQ(1.0f, p.d_ji);
    EXPECT_EQ(1, p.Games);
  }
  EXPECT_EQ(3.0f, crs.CountGames(0));
  EXPECT_EQ(3.0f, crs.CountGames(1));
  EXPECT_EQ(2.0f, crs.CountDraws(0));
  EXPECT_EQ(1, crs.CountTrueGames(0));
  EXPECT_EQ(2.0, crs.Score(0));
  EXPECT_EQ(1.0, crs.Score(1));
}

TEST(CondensedResults, EntriesOrderedByMostRecentGame) {
  // Player 0 meets A = 1, B = 2, A, C = 3, oldest first.
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(2, 0, 1);
  rs.Append(1, 0, 0);
  rs.Append(0, 3, 1);
  CCondensedResults crs(rs);
  ASSERT_EQ(3, crs.GetOpponents(0));
  EXPECT_EQ(2, crs.GetResult(0, 0).Opponent);
  EXPECT_EQ(1, crs.GetResult(0, 1).Opponent);
  EXPECT_EQ(3, crs.GetResult(0, 2).Opponent);
  const CCondensedResult& a = crs.GetResult(0, 1);
  EXPECT_EQ(2, a.Games);
  EXPECT_EQ(1.0f, a.w_ij);  // 0 won with White
  EXPECT_EQ(1.0f, a.l_ji);  // 0 won with Black
  EXPECT_EQ(0.0f, a.l_ij + a.d_ij + a.w_ji + a.d_ji);
  const double elo[4] = {0, 100, 40, -70};
  EXPECT_DOUBLE_EQ((100 + 40 + 100 - 70) / 4.0, crs.AverageOpponent(0, elo));
  EXPECT_EQ(3.0, crs.Score(0));
}

TEST(CondensedResults, GameAgainstHimself) {
  CResultSet rs;
  rs.Append(0, 0, 1);
  rs.Append(0, 1, 0);
  CCondensedResults crs(rs);
  const int slot = crs.FindSlot(0, 0);
  const CCondensedResult self = crs.GetResult(0, slot);
  EXPECT_EQ(2, self.Games);
  EXPECT_EQ(1.0f, self.d_ij);
  EXPECT_EQ(1.0f, self.d_ji);
  EXPECT_EQ(3, crs.CountTrueGames(0));
  // Player 0's share is 0.5 * games / 3 per colour, added twice to the
  // self entry.
  crs.AddPrior(2);
  EXPECT_FLOAT_EQ(1.0f + 2 * (0.5 * 2 / 3), crs.GetResult(0, slot).d_ij);
  EXPECT_FLOAT_EQ(1.0f + 2 * (0.5 * 2 / 3), crs.GetResult(0, slot).d_ji);
}

// Scrambled round robins of a few players with self-games: the lists, their
// order and every single-precision count are those of the obvious scan, and
// stay so after adding and removing several priors.
TEST(CondensedResults, SameAsScanningEveryGame) {
  const int tPlayers[] = {1, 2, 5, 40};
  for (int players : tPlayers) {
    CResultSet rs = RandomSet(unsigned(players), players, 25 * players);
    CPlainLists naive(rs);
    CCondensedResults crs(rs);
    ExpectSameLists(naive, crs);
    for (float prior : {2.0f, 0.3f, -2.3f, 7.0f}) {
      naive.AddPrior(prior);
      crs.AddPrior(prior);
      ExpectSameLists(naive, crs);
    }
    ExpectMirrored(crs);
  }
}

TEST(CondensedResults, LargeCountsSameAsScanningEveryGame) {
  for (unsigned seed : {1u, 2u}) {
    CResultSet rs = HeavySet(seed);
    CPlainLists naive(rs);
    CCondensedResults crs(rs);
    ExpectSameLists(naive, crs);
    for (float prior : {2.0f, -2.0f, 0.5f}) {
      naive.AddPrior(prior);
      crs.AddPrior(prior);
      ExpectSameLists(naive, crs);
    }
    ExpectMirrored(crs);
  }
}

// The real games' statistics of results carrying a prior are those of the
// same games condensed without it, for small and large counts.
TEST(CondensedResults, RealStatisticsLeaveThePriorOut) {
  for (const CResultSet& rs : {RandomSet(3, 9, 200), HeavySet(4)}) {
    const CCondensedResults plain(rs);
    CCondensedResults crs(rs);
    crs.AddPrior(2);
    crs.AddPrior(0.7f);
    for (int i = 0; i < crs.GetPlayers(); i++) {
      EXPECT_EQ(plain.CountGames(i), crs.CountRealGames(i)) << i;
      EXPECT_EQ(plain.CountDraws(i), crs.CountRealDraws(i)) << i;
      EXPECT_EQ(plain.Score(i), crs.RealScore(i)) << i;
      EXPECT_NE(plain.CountGames(i), crs.CountGames(i)) << i;
      for (int k = 0; k < crs.GetOpponents(i); k++) {
        const CCondensedResult e = plain.GetResult(i, k);
        EXPECT_EQ(e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji,
                  crs.RealGames(i, k));
        EXPECT_EQ(e.w_ij + e.l_ji + (e.d_ij + e.d_ji) / 2,
                  crs.RealPoints(i, k));
      }
    }
  }
}

TEST(CondensedResults, PriorAddedAndRemoved) {
  CResultSet rs = RandomSet(7, 12, 300);
  CCondensedResults plain(rs), crs(rs);
  crs.AddPrior(2);
  double added = 0;
  for (int i = 0; i < crs.GetPlayers(); i++) {
    EXPECT_EQ(plain.CountTrueGames(i), crs.CountTrueGames(i));
    added += crs.CountDraws(i) - plain.CountDraws(i);
  }
  // Each player spreads prior/2 virtual draws, booked on both sides: the
  // players' draw counts grow by prior per player.
  EXPECT_NEAR(2.0 * crs.GetPlayers(), added, 1e-3);
  crs.AddPrior(-2);
  for (int i = 0; i < crs.GetPlayers(); i++)
    for (int k = 0; k < crs.GetOpponents(i); k++) {
      EXPECT_NEAR(plain.GetResult(i, k).d_ij, crs.GetResult(i, k).d_ij, 1e-5);
      EXPECT_NEAR(plain.GetResult(i, k).d_ji, crs.GetResult(i, k).d_ji, 1e-5);
      EXPECT_EQ(plain.GetResult(i, k).w_ij, crs.GetResult(i, k).w_ij);
    }
}

TEST(CondensedResultsDeathTest, FindSlotWithoutEntry) {
  CResultSet rs;
  rs.Append(0, 1, 1);
  rs.Append(2, 2, 1);
  CCondensedResults crs(rs);
  EXPECT_EXIT(crs.FindSlot(0, 2), testing::ExitedWithCode(1), "");
}
