// Cross-check of the maintenance operations against plain model versions
// that do the work the slow, obvious way: one scan over all games for every
// player looked at, removal game by game, and connection by repeated sweeps
// from the last game to the first until nothing changes. Random sets mix
// self-games, duplicate names, players without games, a player count above
// the highest number in use, and names beyond the players; operations are
// chained so each one also starts from what the others leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "results/CResultSet.h"

namespace {

using Game = std::tuple<unsigned, unsigned, unsigned>;  // White, Black, result
using Names = std::vector<std::string>;

struct ModelSet {
  std::vector<Game> games;
  unsigned players = 0;

  void Append(unsigned w, unsigned b, unsigned r) {
    games.emplace_back(w, b, r);
    if (w >= players) players = w + 1;
    if (b >= players) players = b + 1;
  }
  void RemoveGame(unsigned i) {
    games[i] = games.back();
    games.pop_back();
  }
  unsigned CountGames(unsigned p) const {
    unsigned count = 0;
    for (const Game& g : games)
      if (std::get<0>(g) == p || std::get<1>(g) == p) count++;
    return count;
  }
  void RemovePlayer(unsigned p) {
    for (unsigned i = unsigned(games.size()); i-- > 0;)
      if (std::get<0>(games[i]) == p || std::get<1>(games[i]) == p)
        RemoveGame(i);
  }
  void RemoveRarePlayers(int n) {
    std::vector<unsigned> collected;
    for (unsigned p = players; p-- > 0;)
      if (int64_t(CountGames(p)) < int64_t(n)) collected.push_back(p);
    for (unsigned k = unsigned(collected.size()); k-- > 0;)
      RemovePlayer(collected[k]);
  }
  void PackPlayers(Names& names) {
    std::vector<unsigned> number(players);
    Names kept;
    unsigned retained = 0;
    for (unsigned k = 0; k < players; k++) {
      number[k] = retained;
      if (CountGames(k) > 0) {
        kept.push_back(names[k]);
        retained++;
      }
    }
    for (Game& g : games) {
      std::get<0>(g) = number[std::get<0>(g)];
      std::get<1>(g) = number[std::get<1>(g)];
    }
    players = retained;
    names = kept;
  }
  unsigned Connect(unsigned player, int forbidden, Names& names) {
    if (player >= players) return player;
    std::vector<bool> connected(players, false);
    connected[player] = true;
    for (bool more = true; more;) {
      more = false;
      for (unsigned i = unsigned(games.size()); i-- > 0;) {
        const unsigned w = std::get<0>(games[i]), b = std::get<1>(games[i]);
        const int64_t r = std::get<2>(games[i]);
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
    std::vector<unsigned> number(players);
    Names kept;
    unsigned next = 0;
    for (unsigned p = 0; p < players; p++)
      if (connected[p]) {
        number[p] = next++;
        kept.push_back(names[p]);
      }
    ModelSet result;
    for (const Game& g : games)
      if (connected[std::get<0>(g)] && connected[std::get<1>(g)])
        result.Append(number[std::get<0>(g)], number[std::get<1>(g)],
                      std::get<2>(g));
    *this = result;
    names = kept;
    return number[player];
  }
};

std::vector<Game> GamesOf(const CResultSet& rs) {
  std::vector<Game> games;
  for (unsigned i = 0; i < rs.GetGames(); i++)
    games.emplace_back(rs.GetWhite(i), rs.GetBlack(i), rs.GetResult(i));
  return games;
}

// A random set of games with its names, built the same way in both.
void MakeRandom(std::mt19937& random, unsigned maxPlayers, unsigned maxGames,
                CResultSet& rs, ModelSet& model, Names& names) {
  const unsigned players = 1 + random() % maxPlayers;
  const unsigned games = random() % (maxGames + 1);
  // Numbers above "active" have no games unless the set is small.
  const unsigned active = 1 + random() % players;
  for (unsigned k = 0; k < games; k++) {
    const unsigned w = random() % active;
    const unsigned b = random() % 8 == 0 ? w : random() % active;
    const unsigned r = random() % 3;
    rs.Append(w, b, r);
    model.Append(w, b, r);
  }
  // A few names are shared; some names lie beyond the players.
  const unsigned extra = random() % 3;
  for (unsigned p = 0; p < std::max(players, model.players) + extra; p++)
    names.push_back(random() % 4 == 0 ? "same" : "n" + std::to_string(p));
}

int RandomLimit(std::mt19937& random) {
  const int special[] = {INT_MIN, -1, 0, 1, INT_MAX};
  if (random() % 5 == 0) return special[random() % 5];
  return int(random() % 8);
}

int RandomForbidden(std::mt19937& random) {
  const int values[] = {0, 1, 2, 3, -1, 4, INT_MIN, INT_MAX, -2};
  return values[random() % 9];
}

// Applies one random operation to both and checks they agree afterwards.
void Step(std::mt19937& random, CResultSet& rs, ModelSet& model, Names& names,
          Names& modelNames, const std::string& where) {
  switch (random() % 5) {
    case 0: {
      const unsigned p = random() % (model.players + 2);
      rs.RemovePlayer(p);
      model.RemovePlayer(p);
      break;
    }
    case 1: {
      const int n = RandomLimit(random);
      rs.RemoveRarePlayers(n);
      model.RemoveRarePlayers(n);
      break;
    }
    case 2:
      rs.PackPlayers(names);
      model.PackPlayers(modelNames);
      break;
    case 3: {
      const unsigned p = random() % (model.players + 2);
      const int forbidden = RandomForbidden(random);
      ASSERT_EQ(rs.Connect(p, forbidden, names),
                model.Connect(p, forbidden, modelNames))
          << where << " connect " << p << " " << forbidden;
      break;
    }
    default:
      if (!model.games.empty()) {
        const unsigned i = random() % model.games.size();
        rs.RemoveGame(int(i));
        model.RemoveGame(i);
      }
  }
  ASSERT_EQ(GamesOf(rs), model.games) << where;
  ASSERT_EQ(rs.GetPlayers(), model.players) << where;
  ASSERT_EQ(names, modelNames) << where;
}

void CrossCheck(unsigned seed, unsigned sets, unsigned maxPlayers,
                unsigned maxGames, unsigned steps) {
  std::mt19937 random(seed);
  for (unsigned set = 0; set < sets; set++) {
    CResultSet rs;
    ModelSet model;
    Names names;
    MakeRandom(random, maxPlayers, maxGames, rs, model, names);
    Names modelNames = names;
    for (unsigned step = 0; step < steps; step++) {
      Step(random, rs, model, names, modelNames,
           "set " + std::to_string(set) + " step " + std::to_string(step));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace

TEST(MaintenanceCrossCheck, SmallSetsAgreeStepByStep) {
  CrossCheck(1, 4000, 8, 24, 6);
}

TEST(MaintenanceCrossCheck, MediumSetsAgreeStepByStep) {
  CrossCheck(2, 300, 60, 400, 8);
}

TEST(MaintenanceCrossCheck, LargeSetsAgree) {
  CrossCheck(3, 4, 1500, 20000, 6);
}

// Many rare players whose games chain into each other's removal slots.
TEST(MaintenanceCrossCheck, RemoveRareWithManyRarePlayers) {
  std::mt19937 random(4);
  for (int round = 0; round < 200; round++) {
    CResultSet rs;
    ModelSet model;
    const unsigned players = 2 + random() % 40;
    const unsigned games = random() % 120;
    for (unsigned k = 0; k < games; k++) {
      // Skewed choice: low numbers play often, high numbers rarely.
      const unsigned w = random() % (1 + random() % players);
      const unsigned b = random() % 6 == 0 ? w : random() % players;
      const unsigned r = random() % 3;
      rs.Append(w, b, r);
      model.Append(w, b, r);
    }
    const int n = 1 + int(random() % 12);
    rs.RemoveRarePlayers(n);
    model.RemoveRarePlayers(n);
    ASSERT_EQ(GamesOf(rs), model.games) << "round " << round << " n " << n;
    ASSERT_EQ(rs.GetPlayers(), model.players);
  }
}
