// Random tournaments for tests and benchmarks, from a seeded generator so
// that every run sees the same games.
#ifndef ELORATE_TESTS_RANDOMTOURNAMENT_H
#define ELORATE_TESTS_RANDOMTOURNAMENT_H

#include <cmath>
#include <random>
#include <vector>

#include "results/CResultSet.h"

// Game g has player g as White while g < players (so that everybody plays),
// later a random player, against a random other player; result(w, b) gives
// its result (0 Black wins, 1 draw, 2 White wins).
template <class Result>
CResultSet RandomPairings(std::mt19937& gen, int players, unsigned games,
                          Result result) {
  std::uniform_int_distribution<int> pick(0, players - 1);
  CResultSet rs;
  for (unsigned g = 0; g < games; g++) {
    const int w = g < unsigned(players) ? int(g) : pick(gen);
    int b = pick(gen);
    while (b == w && players > 1) b = pick(gen);
    rs.Append(unsigned(w), unsigned(b), result(w, b));
  }
  return rs;
}

// Every result equally likely.
inline CResultSet UniformTournament(unsigned seed, int players,
                                    unsigned games) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> result(0, 2);
  return RandomPairings(gen, players, games,
                        [&](int, int) { return unsigned(result(gen)); });
}

// Players with true ratings drawn around 0 with the given spread (standard
// deviation); each game decided by the rating model's probabilities with
// White's advantage and the draw Elo.
inline CResultSet RatedTournament(unsigned seed, int players, unsigned games,
                                  double spread, double advantage,
                                  double draw) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> strength(0, spread);
  std::vector<double> r(static_cast<size_t>(players));
  for (double& x : r) x = strength(gen);
  std::uniform_real_distribution<double> u(0, 1);
  return RandomPairings(gen, players, games, [&](int w, int b) {
    const double delta = r[size_t(w)] - r[size_t(b)];
    const double pw = 1 / (1 + std::pow(10, (draw - advantage - delta) / 400));
    const double pl = 1 / (1 + std::pow(10, (draw + advantage + delta) / 400));
    const double x = u(gen);
    return x < pw ? 2u : x < pw + pl ? 0u : 1u;
  });
}

// Games among players 0 .. players - 1 that stress the bookkeeping: every
// third index above 2 is left without games (but below the last one, which
// fixes the count), some games are a player against himself, and a few
// pairs meet many times.
inline CResultSet IrregularGames(unsigned seed, int players, int games) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, players - 1), result(0, 2);
  std::uniform_int_distribution<int> percent(0, 99);
  auto unused = [&](int p) { return p > 2 && p % 3 == 0 && p + 1 < players; };
  auto draw = [&] {
    int p = pick(gen);
    while (unused(p)) p = pick(gen);
    return p;
  };
  CResultSet rs;
  for (int i = 0; i < players; i++)
    if (!unused(i))
      rs.Append(unsigned(i), unsigned(draw()), unsigned(result(gen)));
  for (int g = players; g < games; g++) {
    const int w = draw();
    int b = draw();
    if (percent(gen) < 8) b = w;
    const int repeat = percent(gen) < 5 ? 6 : 1;
    for (int r = 0; r < repeat; r++)
      rs.Append(unsigned(w), unsigned(b), unsigned(result(gen)));
  }
  return rs;
}

#endif
