// Removing players' games, packing the numbering and keeping connected
// players.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "results/CResultSet.h"

namespace {

using Game = std::tuple<unsigned, unsigned, unsigned>;  // White, Black, result

CResultSet Make(const std::vector<Game>& games) {
  CResultSet rs;
  for (const Game& g : games)
    rs.Append(std::get<0>(g), std::get<1>(g), std::get<2>(g));
  return rs;
}

std::vector<Game> GamesOf(const CResultSet& rs) {
  std::vector<Game> games;
  for (unsigned i = 0; i < rs.GetGames(); i++)
    games.emplace_back(rs.GetWhite(i), rs.GetBlack(i), rs.GetResult(i));
  return games;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(MaintenanceRemovePlayer, MovesLastGamesIntoTheHoles) {
  // Player 0 (A) is White in games 0 and 2; B and C are games 1 and 3.
  CResultSet rs = Make({{0, 1, 2}, {1, 2, 1}, {0, 3, 0}, {3, 2, 2}});
  rs.RemovePlayer(0);
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{3, 2, 2}, {1, 2, 1}}));
  EXPECT_EQ(rs.GetPlayers(), 4u);
}

TEST(MaintenanceRemovePlayer, PlayerAsBlackAndAgainstHimself) {
  CResultSet rs = Make({{1, 2, 0}, {2, 2, 1}, {0, 1, 2}, {1, 0, 1}});
  rs.RemovePlayer(2);
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{0, 1, 2}, {1, 0, 1}}));
}

TEST(MaintenanceRemovePlayer, UnknownPlayerRemovesNothing) {
  const std::vector<Game> games = {{0, 1, 2}, {1, 0, 1}};
  for (unsigned player : {2u, 1000000u, unsigned(UINT_MAX)}) {
    CResultSet rs = Make(games);
    rs.RemovePlayer(player);
    EXPECT_EQ(GamesOf(rs), games) << player;
    EXPECT_EQ(rs.GetPlayers(), 2u);
  }
}

TEST(MaintenanceRemoveRare, LimitsThatCollectNobody) {
  // Player 3 has no games; every other player has at least one.
  const std::vector<Game> games = {{0, 1, 2}, {1, 2, 0}, {2, 4, 1}};
  for (int n : {1, 0, -1, INT_MIN}) {
    CResultSet rs = Make(games);
    rs.RemoveRarePlayers(n);
    EXPECT_EQ(GamesOf(rs), games) << n;
    EXPECT_EQ(rs.GetPlayers(), 5u);
  }
}

TEST(MaintenanceRemoveRare, CountsAreTakenBeforeAnyRemoval) {
  // Player 0 has one game; player 1 has two, one of them against player 0.
  CResultSet rs = Make({{0, 1, 2}, {1, 2, 1}, {2, 3, 0}, {3, 2, 2}});
  rs.RemoveRarePlayers(2);
  // Player 1 keeps its remaining game although it now has only one.
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{3, 2, 2}, {1, 2, 1}, {2, 3, 0}}));
  EXPECT_EQ(rs.GetPlayers(), 4u);
}

TEST(MaintenanceRemoveRare, PlayersAreRemovedOneAfterTheOther) {
  // Players 0 and 1 have one game each. Removing player 0's games, then
  // player 1's, leaves (3,2), (2,3); removing both in a single downward scan
  // would leave them the other way round.
  CResultSet rs = Make({{0, 2, 2}, {1, 3, 1}, {2, 3, 0}, {3, 2, 2}});
  rs.RemoveRarePlayers(2);
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{3, 2, 2}, {2, 3, 0}}));
}

TEST(MaintenanceRemoveRare, EveryoneRareLeavesNoGame) {
  CResultSet rs = Make({{0, 1, 2}, {1, 2, 1}, {2, 0, 0}});
  rs.RemoveRarePlayers(INT_MAX);
  EXPECT_EQ(rs.GetGames(), 0u);
  EXPECT_EQ(rs.GetPlayers(), 3u);
}

TEST(MaintenancePack, ClosesGapsAndKeepsTheirNames) {
  CResultSet rs = Make({{0, 2, 2}, {2, 0, 1}});
  Names names = {"zero", "one", "two"};
  rs.PackPlayers(names);
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{0, 1, 2}, {1, 0, 1}}));
  EXPECT_EQ(rs.GetPlayers(), 2u);
  EXPECT_EQ(names, (Names{"zero", "two"}));
}

TEST(MaintenancePack, DropsPlayersWithoutGamesAndNamesBeyondThePlayers) {
  // Players 0, 2 and 5 have no games; "six" has no player number at all.
  CResultSet withGap = Make({{3, 1, 0}, {4, 3, 2}, {1, 1, 1}, {5, 5, 1}});
  withGap.RemovePlayer(5);
  Names names = {"zero", "one", "two", "three", "four", "five", "six"};
  withGap.PackPlayers(names);
  EXPECT_EQ(GamesOf(withGap),
            (std::vector<Game>{{1, 0, 0}, {2, 1, 2}, {0, 0, 1}}));
  EXPECT_EQ(withGap.GetPlayers(), 3u);
  EXPECT_EQ(names, (Names{"one", "three", "four"}));
}

TEST(MaintenancePack, NoGamesLeavesNoPlayerAndNoName) {
  CResultSet rs;
  Names names = {"a", "b"};
  rs.PackPlayers(names);
  EXPECT_EQ(rs.GetPlayers(), 0u);
  EXPECT_TRUE(names.empty());
}

TEST(MaintenanceConnect, PlayerWithoutGamesStaysAlone) {
  // Player 1 has no games.
  CResultSet rs = Make({{0, 2, 2}, {2, 0, 1}});
  Names names = {"zero", "one", "two"};
  EXPECT_EQ(rs.Connect(1, 3, names), 0u);
  EXPECT_EQ(rs.GetGames(), 0u);
  EXPECT_EQ(rs.GetPlayers(), 0u);
  EXPECT_EQ(names, (Names{"one"}));
}

TEST(MaintenanceConnect, ForbiddenWinsDoNotConnect) {
  // Player 0 only beat players 1 and 2, once with White and once with Black.
  CResultSet rs = Make({{0, 1, 2}, {2, 0, 0}, {1, 2, 1}});
  Names names = {"zero", "one", "two"};
  EXPECT_EQ(rs.Connect(0, 2, names), 0u);
  EXPECT_EQ(rs.GetGames(), 0u);
  EXPECT_EQ(rs.GetPlayers(), 0u);
  EXPECT_EQ(names, (Names{"zero"}));
}

TEST(MaintenanceConnect, ConnectionFollowsTheDirectionOfTheResult) {
  // 0 lost to 1 (0 White), 1 lost to 2 (2 White), 3 drew 2.
  const std::vector<Game> games = {{0, 1, 0}, {2, 1, 2}, {3, 2, 1}};
  struct Case {
    unsigned player;
    int forbidden;
    Names names;
    unsigned newNumber;
    std::vector<Game> games;
  };
  const std::vector<Case> cases = {
      // A lost game does not connect: winners reach losers, and draws
      // connect both ways.
      {0, 0, {"p0"}, 0, {}},
      {1, 0, {"p0", "p1"}, 1, {{0, 1, 0}}},
      {2, 0, {"p0", "p1", "p2", "p3"}, 2, games},
      // A won game does not connect: losers reach winners.
      {1, 2, {"p1", "p2", "p3"}, 0, {{1, 0, 2}, {2, 1, 1}}},
      {2, 2, {"p2", "p3"}, 0, {{1, 0, 1}}},
      // A draw does not connect.
      {3, 1, {"p3"}, 0, {}},
      {0, 1, {"p0", "p1", "p2"}, 0, {{0, 1, 0}, {2, 1, 2}}},
  };
  for (const Case& c : cases) {
    CResultSet rs = Make(games);
    Names names = {"p0", "p1", "p2", "p3"};
    EXPECT_EQ(rs.Connect(c.player, c.forbidden, names), c.newNumber)
        << c.player << " " << c.forbidden;
    EXPECT_EQ(names, c.names) << c.player << " " << c.forbidden;
    EXPECT_EQ(GamesOf(rs), c.games) << c.player << " " << c.forbidden;
    EXPECT_EQ(rs.GetPlayers(), c.games.empty() ? 0u : c.names.size());
  }
}

TEST(MaintenanceConnect, ForbiddenGameBetweenConnectedPlayersRemains) {
  // 0 beat 1, 2 beat 1, and the draw 2-0 joins two players already reached.
  CResultSet rs = Make({{0, 1, 2}, {1, 2, 0}, {2, 0, 1}});
  Names names = {"a", "b", "c"};
  EXPECT_EQ(rs.Connect(0, 1, names), 0u);
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}));
  EXPECT_EQ(names.size(), 3u);
}

TEST(MaintenanceConnect, KeepsOnlyTheGroupOfThePlayer) {
  // Group {0, 3, 4} and group {1, 2}, with no game between them.
  CResultSet rs = Make({{0, 3, 2}, {1, 2, 1}, {4, 3, 0}, {2, 1, 0}, {4, 0, 1}});
  Names names = {"a", "b", "c", "d", "e", "f"};
  EXPECT_EQ(rs.Connect(3, 3, names), 1u);
  EXPECT_EQ(GamesOf(rs), (std::vector<Game>{{0, 1, 2}, {2, 1, 0}, {2, 0, 1}}));
  EXPECT_EQ(rs.GetPlayers(), 3u);
  EXPECT_EQ(names, (Names{"a", "d", "e"}));

  CResultSet other = Make({{0, 3, 2}, {1, 2, 1}, {4, 3, 0}, {2, 1, 0}});
  names = {"a", "b", "c", "d", "e", "f"};
  EXPECT_EQ(other.Connect(2, 3, names), 1u);
  EXPECT_EQ(GamesOf(other), (std::vector<Game>{{0, 1, 1}, {1, 0, 0}}));
  EXPECT_EQ(names, (Names{"b", "c"}));
}

TEST(MaintenanceConnect, UnknownPlayerChangesNothing) {
  const std::vector<Game> games = {{0, 1, 2}, {1, 0, 1}};
  for (unsigned player : {2u, unsigned(-1)}) {
    CResultSet rs = Make(games);
    Names names = {"a", "b", "c"};
    EXPECT_EQ(rs.Connect(player, 3, names), player);
    EXPECT_EQ(GamesOf(rs), games);
    EXPECT_EQ(names, (Names{"a", "b", "c"}));
  }
}

TEST(MaintenanceConnect, ExtremeForbiddenValuesForbidNothing) {
  for (int forbidden : {3, -1, INT_MIN, INT_MAX}) {
    CResultSet rs = Make({{0, 1, 0}, {2, 1, 2}, {1, 3, 1}});
    Names names = {"a", "b", "c", "d"};
    EXPECT_EQ(rs.Connect(0, forbidden, names), 0u);
    EXPECT_EQ(rs.GetGames(), 3u) << forbidden;
    EXPECT_EQ(names.size(), 4u);
  }
}
