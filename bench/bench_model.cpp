// Timings of the rating model on generated games: condensing and fitting
// 1,000,000 games among 3,000 players, and the full covariance matrix.
//   bench_model [games players] [covariance sizes...]
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Players with ratings spread like a rating list's, each meeting random
// opponents of the whole field, with White's advantage and many draws.
CResultSet Generate(unsigned games, int players, unsigned seed) {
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

void Fit(unsigned games, int players) {
  CResultSet rs = Generate(games, players, 1);
  std::cout << games << " games, " << players << " players\n";
  auto start = std::chrono::steady_clock::now();
  CCondensedResults crs(rs);
  const double condense = Seconds(start);
  long entries = 0;
  for (int i = 0; i < crs.GetPlayers(); i++) entries += crs.GetOpponents(i);
  start = std::chrono::steady_clock::now();
  crs.AddPrior(2);
  const double prior = Seconds(start);
  std::cout << "condense " << condense << " s (" << entries
            << " entries), prior " << prior << " s\n";

  CBradleyTerry bt(crs);
  start = std::chrono::steady_clock::now();
  bt.MinorizationMaximization(0, 0, 1e-5);
  std::cout << "mm fixed advantage and draw Elo " << Seconds(start) << " s\n";
  start = std::chrono::steady_clock::now();
  bt.MinorizationMaximization(1, 1, 1e-5);
  std::cout << "mm fitted advantage and draw Elo " << Seconds(start)
            << " s: advantage " << bt.eloAdvantage << ", draw Elo "
            << bt.eloDraw << "\n";
  std::vector<double> variance(players);
  start = std::chrono::steady_clock::now();
  bt.GetVariance(variance.data());
  std::cout << "variance " << Seconds(start) << " s\n";
}

void Covariance(int players) {
  CResultSet rs = Generate(unsigned(players) * 40, players, 2);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);
  auto start = std::chrono::steady_clock::now();
  bt.ComputeCovariance();
  std::cout << "covariance of " << players << " players " << Seconds(start)
            << " s\n";
  start = std::chrono::steady_clock::now();
  bt.ComputeLikelihoodOfSuperiority();
  std::cout << "likelihood of superiority " << Seconds(start) << " s\n";
}

}  // namespace

int main(int argc, char** argv) {
  unsigned games = 1000000;
  int players = 3000;
  std::vector<int> sizes = {1000, 2000};
  if (argc >= 3) {
    games = unsigned(std::atol(argv[1]));
    players = std::atoi(argv[2]);
    sizes.clear();
    for (int k = 3; k < argc; k++) sizes.push_back(std::atoi(argv[k]));
  }
  if (games > 0) Fit(games, players);
  for (int n : sizes) Covariance(n);
  return 0;
}
