// Helpers shared by the benchmark programs.
#ifndef ELORATE_BENCHSUPPORT_H
#define ELORATE_BENCHSUPPORT_H

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "results/CResultSet.h"

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Peak resident memory of this process, where the system tells it.
inline std::string PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return line.substr(6);
  return " unknown";
}

// Players with ratings spread like a rating list's, each meeting random
// opponents of the whole field, with White's advantage and many draws.
inline CResultSet GenerateRatedGames(unsigned games, int players, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> strength(0, 200);
  std::vector<double> r(players);
  for (double& x : r) x = strength(gen);
  std::uniform_int_distribution<int> pick(0, players - 1);
  std::uniform_real_distribution<double> u(0, 1);
  const double advantage = 32.8, draw = 97.3;
  CResultSet rs;
  for (unsigned g = 0; g < games; g++) {
    const int w = int(g % unsigned(players));
    int b = pick(gen);
    while (b == w) b = pick(gen);
    const double delta = r[w] - r[b];
    const double pw = 1 / (1 + std::pow(10, (draw - advantage - delta) / 400));
    const double pl = 1 / (1 + std::pow(10, (draw + advantage + delta) / 400));
    const double x = u(gen);
    rs.Append(w, b, x < pw ? 2 : x < pw + pl ? 0 : 1);
  }
  return rs;
}

#endif
