// The maintenance operations against plain step-by-step versions of them,
// on random sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "results/CResultSet.h"

namespace {

using Names = std::vector<std::string>;

// Copying a Set copies the results and the names together, so the tests can give the tested
// operation and the plain version equal starting points. The names are indexed by player number,
// and there may be more of them than there are players in the games.
struct Set {
  CResultSet rs;
  Names names;
};

// Player numbers are drawn with a skew, so that some players have many
// games, many have few and some have none; a few games are self-games.
Set RandomSet(std::mt19937& gen, unsigned players, unsigned games) {
  Set s;
  std::uniform_real_distribution<double> unit(0, 1);
  // Squaring the draw favours low numbers: with 200 players, u = 0.5 gives player 50, so half of
  // the draws fall on the first quarter. The remainder keeps the number in range should the
  // product round up to players.
  auto player = [&] {
    double u = unit(gen);
    return unsigned(u * u * players) % players;
  };
  for (unsigned k = 0; k < games; k++) {
    unsigned w = player();
    unsigned b = gen() % 16 == 0 ? w : player();
    s.rs.Append(w, b, gen() % 3);
  }
  // The condition draws a new random number at every check, so the loop ends at the first check
  // where p reaches players plus that draw. This leaves between players and players + 2 names,
  // never too few.
  for (unsigned p = 0; p < players + gen() % 3; p++)
    s.names.push_back("p" + std::to_string(p));
  return s;
}

void RemovePlayerStepByStep(CResultSet& rs, unsigned player) {
  // Going down from the last game means that games moved by a removal have already been checked. A
  // self-game matches on both sides but is removed once.
  for (int i = int(rs.GetGames()); --i >= 0;)
    if (rs.GetWhite(i) == player || rs.GetBlack(i) == player) rs.RemoveGame(i);
}

// Counts are taken before any game is removed, so a player who drops below n through the removal
// of a rare opponent stays.
void RemoveRareStepByStep(CResultSet& rs, int n) {
  std::vector<unsigned> rare;
  // The cast keeps the comparison signed: with n = -1 nobody is rare, where an unsigned comparison
  // would turn -1 into a huge limit.
  for (int p = int(rs.GetPlayers()); --p >= 0;)
    if (int64_t(rs.CountGames(p)) < n) rare.push_back(p);
  for (auto it = rare.rbegin(); it != rare.rend(); ++it)
    RemovePlayerStepByStep(rs, *it);
}

void PackStepByStep(CResultSet& rs, Names& names) {
  std::vector<unsigned> newNumber(rs.GetPlayers());
  Names kept;
  unsigned retained = 0;
  for (unsigned k = 0; k < rs.GetPlayers(); k++) {
    // The new number is the count of players with games before k: game counts 2, 0, 1 give 0, 1,
    // 1. The idle player's entry is never looked up, as no game names that player.
    newNumber[k] = retained;
    if (rs.CountGames(k) > 0) {
      kept.push_back(names[k]);
      retained++;
    }
  }
  CResultSet packed;
  for (unsigned i = 0; i < rs.GetGames(); i++)
    packed.Append(newNumber[rs.GetWhite(i)], newNumber[rs.GetBlack(i)],
                  rs.GetResult(i));
  rs = packed;
  names = kept;
}

// Marks players reachable from the given one, sweeping over all games until a sweep adds nobody,
// then renumbers them in their old order. A number out of range is returned as it is, with the set
// and names untouched.
unsigned ConnectBySweeps(CResultSet& rs, unsigned player, int forbidden,
                         Names& names) {
  if (player >= rs.GetPlayers()) return player;
  std::vector<bool> connected(rs.GetPlayers(), false);
  connected[player] = true;
  for (bool more = true; more;) {
    more = false;
    for (int i = int(rs.GetGames()); --i >= 0;) {
      unsigned w = rs.GetWhite(i), b = rs.GetBlack(i);
      int64_t r = rs.GetResult(i);
      // A link can be one-way. With forbidden 0, result 0 blocks the step from White to Black and
      // result 2 the step back, so a player never leads to an opponent he lost to. With 1 draws do
      // not link, and with 3 every game links both ways.
      if (connected[w] && !connected[b] && r != forbidden) {
        connected[b] = true;
        more = true;
      }
      if (connected[b] && !connected[w] && r != 2 - int64_t(forbidden)) {
        connected[w] = true;
        more = true;
      }
    }
  }
  std::vector<unsigned> newNumber(rs.GetPlayers());
  Names kept;
  for (unsigned p = 0, count = 0; p < rs.GetPlayers(); p++)
    if (connected[p]) {
      newNumber[p] = count++;
      kept.push_back(names[p]);
    }
  CResultSet result;
  // Both ends need checking, because a one-way link can leave a game between a reached and an
  // unreached player. The unreached one has no new number, just the initial 0.
  for (unsigned i = 0; i < rs.GetGames(); i++)
    if (connected[rs.GetWhite(i)] && connected[rs.GetBlack(i)])
      result.Append(newNumber[rs.GetWhite(i)], newNumber[rs.GetBlack(i)],
                    rs.GetResult(i));
  rs = result;
  names = kept;
  return newNumber[player];
}

void ExpectSame(const CResultSet& a, const CResultSet& b) {
  // The counts are compared first so that the loop's indexes are valid in both sets. A failed
  // ASSERT leaves this function, not the calling test.
  ASSERT_EQ(a.GetGames(), b.GetGames());
  ASSERT_EQ(a.GetPlayers(), b.GetPlayers());
  for (unsigned i = 0; i < a.GetGames(); i++) {
    ASSERT_EQ(std::make_tuple(a.GetWhite(i), a.GetBlack(i), a.GetResult(i)),
              std::make_tuple(b.GetWhite(i), b.GetBlack(i), b.GetResult(i)))
        << "game " << i;
  }
}

struct Size {
  unsigned players, games;
};
const Size kSizes[] = {{1, 0},    {3, 5},     {8, 20},
                       {30, 100}, {200, 600}, {300, 5000}};

}  // namespace

TEST(MaintenanceReference, RemovePlayerMatchesStepByStep) {
  for (unsigned seed = 1; seed <= 20; seed++)
    for (const Size& size : kSizes) {
      std::mt19937 gen(seed);
      Set s = RandomSet(gen, size.players, size.games);
      // For 200 players the step is 29, which tries 0, 29 and so on up to 174. For 1, 3, 8 and 30
      // players the last value is size.players itself, a number that no game has.
      for (unsigned player = 0; player <= size.players;
           player += 1 + size.players / 7) {
        CResultSet fast = s.rs, slow = s.rs;
        fast.RemovePlayer(player);
        RemovePlayerStepByStep(slow, player);
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << " player " << player);
        ExpectSame(fast, slow);
      }
    }
}

TEST(MaintenanceReference, RemoveRareMatchesStepByStep) {
  for (unsigned seed = 1; seed <= 20; seed++)
    for (const Size& size : kSizes) {
      std::mt19937 gen(seed);
      Set s = RandomSet(gen, size.players, size.games);
      // The limits -1, 0 and 1 must leave all games in place, since a player with fewer than one
      // game has none to remove.
      for (int n : {-1, 0, 1, 2, 3, 5, 8, 20, 60, 1000}) {
        CResultSet fast = s.rs, slow = s.rs;
        fast.RemoveRarePlayers(n);
        RemoveRareStepByStep(slow, n);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " players "
                                        << size.players << " n " << n);
        ExpectSame(fast, slow);
      }
    }
}

TEST(MaintenanceReference, PackMatchesStepByStep) {
  for (unsigned seed = 1; seed <= 20; seed++)
    for (const Size& size : kSizes) {
      std::mt19937 gen(seed);
      Set s = RandomSet(gen, size.players, size.games);
      // Removing rare players first leaves gaps to close.
      s.rs.RemoveRarePlayers(3);
      Set fast = s, slow = s;
      fast.rs.PackPlayers(fast.names);
      PackStepByStep(slow.rs, slow.names);
      SCOPED_TRACE(testing::Message() << "seed " << seed);
      ExpectSame(fast.rs, slow.rs);
      EXPECT_EQ(fast.names, slow.names);
    }
}

TEST(MaintenanceReference, ConnectMatchesSweeps) {
  for (unsigned seed = 1; seed <= 20; seed++)
    for (const Size& size : kSizes) {
      std::mt19937 gen(seed);
      // Fewer games than players leaves several groups.
      Set s = RandomSet(gen, size.players, size.games / 3);
      for (int forbidden : {0, 1, 2, 3}) {
        // The last value lies beyond every number drawn, so it takes the path that returns the
        // number unchanged.
        for (unsigned player :
             {0u, size.players / 2, size.players - 1, size.players + 1}) {
          Set fast = s, slow = s;
          unsigned fastNumber = fast.rs.Connect(player, forbidden, fast.names);
          unsigned slowNumber =
              ConnectBySweeps(slow.rs, player, forbidden, slow.names);
          SCOPED_TRACE(testing::Message() << "seed " << seed << " player "
                                          << player << " fr " << forbidden);
          EXPECT_EQ(fastNumber, slowNumber);
          ExpectSame(fast.rs, slow.rs);
          EXPECT_EQ(fast.names, slow.names);
        }
      }
    }
}
