#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "model/CCondensedResults.h"
#include "model/PlayerGroups.h"
#include "results/CResultSet.h"

namespace {

struct GroupCase {
  const char* title;
  std::vector<std::pair<unsigned, unsigned>> games;  // White, Black
  unsigned players;  // players without games may follow the last one
  std::vector<int> group;
  std::vector<int> size;
  std::vector<int> groupGames;  // real games of each group
  std::vector<int> first;
};

const GroupCase tGroupCase[] = {
    {"empty", {}, 0, {}, {}, {}, {}},
    {"players without games", {}, 3, {-1, -1, -1}, {}, {}, {}},
    {"chain", {{0, 1}, {2, 1}, {3, 2}}, 4, {0, 0, 0, 0}, {4}, {3}, {0}},
    {"two matches",
     {{0, 1}, {1, 0}, {3, 2}},
     4,
     {0, 0, 1, 1},
     {2, 2},
     {2, 1},
     {0, 2}},
    // Equal sizes: the group with more games first, whatever its players.
    {"more games first",
     {{0, 1}, {2, 3}, {3, 2}, {2, 3}},
     4,
     {1, 1, 0, 0},
     {2, 2},
     {3, 1},
     {2, 0}},
    {"isolated player", {{1, 2}, {2, 3}}, 4, {-1, 0, 0, 0}, {3}, {2}, {1}},
    // The later, larger group comes first; equal sizes by smallest player.
    {"largest first",
     {{5, 6}, {0, 4}, {1, 2}, {2, 3}, {3, 1}},
     7,
     {1, 0, 0, 0, 1, 2, 2},
     {3, 2, 2},
     {3, 1, 1},
     {1, 0, 5}},
    // Black's side links as well as White's; a cycle is walked once.
    {"interleaved",
     {{4, 0}, {2, 4}, {1, 3}, {0, 2}},
     6,
     {0, 1, 0, 1, 0, -1},
     {3, 2},
     {3, 1},
     {0, 1}},
    // A player whose only games are against himself is a group of his own.
    {"self game", {{0, 0}, {1, 2}}, 3, {1, 0, 0}, {2, 1}, {1, 1}, {1, 0}},
};

CResultSet Games(const GroupCase& c) {
  CResultSet rs;
  for (const auto& g : c.games) rs.Append(g.first, g.second, 1);
  // Append players without games by a game that is removed again.
  if (rs.GetPlayers() < c.players) {
    rs.Append(c.players - 1, c.players - 1, 1);
    rs.RemoveGame(int(rs.GetGames()) - 1);
  }
  return rs;
}

TEST(PlayerGroups, GroupsOfTheGameGraph) {
  for (const GroupCase& c : tGroupCase) {
    const CResultSet rs = Games(c);
    ASSERT_EQ(c.players, rs.GetPlayers()) << c.title;
    const CCondensedResults crs(rs);
    const CPlayerGroups groups = FindPlayerGroups(crs);
    EXPECT_EQ(c.group, groups.vGroup) << c.title;
    EXPECT_EQ(c.size, groups.vSize) << c.title;
    EXPECT_EQ(c.groupGames, groups.vGames) << c.title;
    EXPECT_EQ(c.first, groups.vFirstPlayer) << c.title;
    EXPECT_EQ(int(c.size.size()), groups.GetGroups()) << c.title;
    EXPECT_EQ(c.size.size() <= 1, groups.IsConnected()) << c.title;
    // Members and numbers say the same as the groups of the players.
    const std::vector<std::vector<int>> members = groups.Members();
    ASSERT_EQ(c.size.size(), members.size()) << c.title;
    for (size_t g = 0; g < members.size(); g++) {
      EXPECT_EQ(size_t(c.size[g]), members[g].size()) << c.title;
      EXPECT_EQ(c.first[g], members[g].front()) << c.title;
    }
    for (unsigned p = 0; p < c.players; p++)
      EXPECT_EQ(c.group[p] < 0 ? CPlayerGroups::NoGroup : c.group[p] + 1,
                groups.Number(int(p)))
          << c.title << " player " << p;
  }
}

// A long chain: the walk holds no recursion that a deep graph would exhaust.
TEST(PlayerGroups, LongChainIsOneGroup) {
  CResultSet rs;
  const unsigned n = 200000;
  for (unsigned i = 0; i + 1 < n; i++) rs.Append(i, i + 1, 2);
  const CCondensedResults crs(rs);
  const CPlayerGroups groups = FindPlayerGroups(crs);
  EXPECT_EQ(std::vector<int>(1, int(n)), groups.vSize);
  EXPECT_EQ(std::vector<int>(n, 0), groups.vGroup);
}

}  // namespace
