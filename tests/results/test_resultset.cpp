/*
 * Checks how a result set stores games as white, black and result, and how its player count
 * follows from them. Games() copies a set into a plain vector, so that whole contents and their
 * order can be compared at once.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "results/CResultSet.h"

namespace {

struct Game {
  unsigned w, b, r;
};

std::vector<Game> Games(const CResultSet& rs) {
  std::vector<Game> v;
  for (unsigned i = 0; i < rs.GetGames(); i++)
    v.push_back({rs.GetWhite(i), rs.GetBlack(i), rs.GetResult(i)});
  return v;
}

// EXPECT_EQ on vectors of Game needs this to compare their elements.
bool operator==(const Game& a, const Game& b) {
  return a.w == b.w && a.b == b.b && a.r == b.r;
}

TEST(ResultSetTest, AppendRaisesThePlayerCount) {
  CResultSet rs;
  EXPECT_EQ(rs.GetPlayers(), 0u);
  // The count is the highest player number plus one, so 5 gives six players, four of them without
  // games.
  rs.Append(5, 2, 1);
  EXPECT_EQ(rs.GetGames(), 1u);
  EXPECT_EQ(rs.GetPlayers(), 6u);
  for (unsigned p : {0u, 1u, 3u, 4u}) EXPECT_EQ(rs.CountGames(p), 0u);
  EXPECT_EQ(rs.CountGames(5), 1u);
  rs.Append(7, 7, 0);  // a player against himself counts once per game
  EXPECT_EQ(rs.GetPlayers(), 8u);
  EXPECT_EQ(rs.CountGames(7), 1u);
  rs.Reset();
  EXPECT_EQ(rs.GetGames(), 0u);
  EXPECT_EQ(rs.GetPlayers(), 0u);
}

// Removal does not keep the order: taking out A from A, B, C leaves C, B. The player count stays
// at 4 even when no game is left.
TEST(ResultSetTest, RemoveGameMovesTheLastGameIntoTheHole) {
  CResultSet rs;
  rs.Append(0, 1, 0);  // A
  rs.Append(1, 2, 1);  // B
  rs.Append(2, 3, 2);  // C
  rs.RemoveGame(0);
  EXPECT_EQ(Games(rs), (std::vector<Game>{{2, 3, 2}, {1, 2, 1}}));
  EXPECT_EQ(rs.GetPlayers(), 4u);
  rs.RemoveGame(1);
  rs.RemoveGame(0);
  EXPECT_EQ(rs.GetGames(), 0u);
  EXPECT_EQ(rs.GetPlayers(), 4u);
}

// Players 3 and 1 become 0 and 1 in the order given, so 3-1 turns into 0-1 and 1-3 into 1-0; games
// with anyone else are left out.
TEST(ResultSetTest, PairConstructorKeepsOnlyTheirGamesRenumbered) {
  CResultSet rs;
  rs.Append(3, 1, 2);
  rs.Append(0, 3, 1);
  rs.Append(1, 3, 1);
  rs.Append(1, 2, 0);
  CResultSet pair(rs, 3, 1);
  EXPECT_EQ(Games(pair), (std::vector<Game>{{0, 1, 2}, {1, 0, 1}}));
  EXPECT_EQ(pair.GetPlayers(), 2u);
}

// The report goes to standard output; the child sends it to standard error,
// where the death test can read it.
TEST(ResultSetDeathTest, AppendingAnUnknownResultIsFatal) {
  CResultSet rs;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        rs.Append(0, 1, 3);
      },
      ::testing::ExitedWithCode(1),
      "\nFatal error: r > 2\nFile: CResultSet\\.cpp\nLine: [0-9]+\n");
}

}  // namespace
