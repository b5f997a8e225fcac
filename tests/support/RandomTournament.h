// Random tournaments for tests and benchmarks: players with known ratings
// meeting random opponents, each game decided by the rating model's
// probabilities (White's advantage, draws), from a seeded generator so that
// every run sees the same games.
#ifndef ELORATE_TESTS_RANDOMTOURNAMENT_H
#define ELORATE_TESTS_RANDOMTOURNAMENT_H

#include <cmath>
#include <random>
#include <vector>

#include "results/CResultSet.h"

struct TournamentSpec {
  int Players = 10;
  unsigned Games = 100;
  unsigned Seed = 1;
  double Spread = 150;  // standard deviation of the true ratings
  double Advantage = 32.8;
  double Draw = 97.3;
};

// The true ratings are drawn first; then in game g player g is White while
// g < Players (so that everybody plays), later a random player, always
// against a random other player.
inline CResultSet RandomTournament(const TournamentSpec& spec) {
  std::mt19937 gen(spec.Seed);
  std::normal_distribution<double> strength(0, spec.Spread);
  std::vector<double> r(size_t(spec.Players));
  for (double& x : r) x = strength(gen);
  std::uniform_int_distribution<int> pick(0, spec.Players - 1);
  std::uniform_real_distribution<double> u(0, 1);
  CResultSet rs;
  for (unsigned g = 0; g < spec.Games; g++) {
    const int w = g < unsigned(spec.Players) ? int(g) : pick(gen);
    int b = pick(gen);
    while (b == w) b = pick(gen);
    const double delta = r[size_t(w)] - r[size_t(b)];
    const double pw =
        1 / (1 + std::pow(10, (spec.Draw - spec.Advantage - delta) / 400));
    const double pl =
        1 / (1 + std::pow(10, (spec.Draw + spec.Advantage + delta) / 400));
    const double x = u(gen);
    rs.Append(unsigned(w), unsigned(b), x < pw ? 2 : x < pw + pl ? 0 : 1);
  }
  return rs;
}

#endif
