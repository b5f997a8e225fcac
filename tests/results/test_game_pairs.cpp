/*
 * Checks how the games of a result set are grouped into pairs with swapped colours or left single.
 * Each case fills a fresh set, forms the units and compares them as text, in which the numbers are
 * game positions in order of appending. A separate test removes games and players and checks that
 * a round key moves along with its game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/CResultSet.h"
#include "results/GamePairs.h"

namespace {

struct SGame {
  unsigned white, black;
  const char* round;
};

// The units written as "0+2 1+3 4" (an unpaired game alone).
std::string UnitsText(const std::vector<SGame>& games) {
  CResultSet rs;
  // The result is the same throughout, so the expected units rest on players, colours and rounds
  // alone.
  for (const SGame& g : games)
    rs.Append(g.white, g.black, 1, CResultSet::RoundKey(g.round));
  std::string text;
  for (const CGameUnit& u : FormGameUnits(rs)) {
    if (!text.empty()) text += ' ';
    text += std::to_string(u.first);
    if (u.IsPair()) text += '+' + std::to_string(u.second);
  }
  return text;
}

struct SPairCase {
  const char* what;
  std::vector<SGame> games;
  const char* units;
};

// The choice is made per pair of players: once a round joins two of their games, the rest are not
// paired in order, so with round "7" games 2 and 3 stay single despite swapped colours.
const SPairCase tPairCase[] = {
    {"in order, no rounds",
     {{0, 1, ""}, {0, 1, ""}, {1, 0, ""}, {1, 0, ""}},
     "0+2 1+3"},
    {"games written as they finish: the round joins them",
     {{0, 1, "1"}, {0, 1, "2"}, {1, 0, "2"}, {1, 0, "1"}},
     "0+3 1+2"},
    {"every game its own round: in order",
     {{0, 1, "1"}, {0, 1, "2"}, {1, 0, "3"}, {1, 0, "4"}},
     "0+2 1+3"},
    {"a gauntlet: pairs per opponent",
     {{0, 1, ""}, {0, 2, ""}, {2, 0, ""}, {1, 0, ""}},
     "0+3 1+2"},
    {"same colours twice stay unpaired", {{0, 1, ""}, {0, 1, ""}}, "0 1"},
    {"unknown rounds count as none", {{0, 1, "?"}, {1, 0, "-"}}, "0+1"},
    {"a third game in a round is left over",
     {{0, 1, "7"}, {1, 0, "7"}, {0, 1, "7"}, {1, 0, "8"}},
     "0+1 2 3"},
    {"one pair of players by round, another in order",
     {{0, 1, "1.1"}, {2, 3, "1"}, {1, 0, "1.1"}, {3, 2, "2"}},
     "0+2 1+3"},
};

}  // namespace

TEST(GamePairs, PairsByRoundElseInOrder) {
  for (const SPairCase& c : tPairCase)
    EXPECT_EQ(UnitsText(c.games), c.units) << c.what;
}

TEST(GamePairs, RoundsFollowTheirGames) {
  CResultSet rs;
  rs.Append(0, 1, 2, CResultSet::RoundKey("1"));
  rs.Append(2, 3, 1, CResultSet::RoundKey("2"));
  rs.Append(1, 0, 0, CResultSet::RoundKey("3"));
  rs.RemoveGame(0);  // the last game moves into slot 0
  EXPECT_EQ(rs.GetRound(0), CResultSet::RoundKey("3"));
  std::vector<std::string> names = {"A", "B", "C", "D"};
  // Game 1 is now 2 against 3 and goes with player 2; packing then drops players 2 and 3.
  rs.RemovePlayer(2);
  rs.PackPlayers(names);
  ASSERT_EQ(rs.GetGames(), 1u);
  EXPECT_EQ(rs.GetRound(0), CResultSet::RoundKey("3"));
  EXPECT_NE(CResultSet::RoundKey("1"), CResultSet::RoundKey("2"));
  EXPECT_EQ(CResultSet::RoundKey(""), CResultSet::NoRound);
}
