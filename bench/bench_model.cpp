// Timings of the rating model on generated games: condensing and fitting
// 1,000,000 games among 3,000 players, and the full covariance matrix.
//   bench_model [games players] [covariance sizes...]
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"

namespace {



void Fit(unsigned games, int players) {
  CResultSet rs = GenerateRatedGames(games, players, 1);
  std::cout << games << " games, " << players << " players\n";
  auto start = std::chrono::steady_clock::now();
  CCondensedResults crs(rs);
  const double condense = SecondsSince(start);
  long entries = 0;
  for (int i = 0; i < crs.GetPlayers(); i++) entries += crs.GetOpponents(i);
  start = std::chrono::steady_clock::now();
  crs.AddPrior(2);
  const double prior = SecondsSince(start);
  std::cout << "condense " << condense << " s (" << entries
            << " entries), prior " << prior << " s\n";

  CBradleyTerry bt(crs);
  start = std::chrono::steady_clock::now();
  bt.MinorizationMaximization(0, 0, 1e-5);
  std::cout << "mm fixed advantage and draw Elo " << SecondsSince(start) << " s\n";
  start = std::chrono::steady_clock::now();
  bt.MinorizationMaximization(1, 1, 1e-5);
  std::cout << "mm fitted advantage and draw Elo " << SecondsSince(start)
            << " s: advantage " << bt.eloAdvantage << ", draw Elo "
            << bt.eloDraw << "\n";
  std::vector<double> variance(players);
  start = std::chrono::steady_clock::now();
  bt.GetVariance(variance.data());
  std::cout << "variance " << SecondsSince(start) << " s\n";
}

void Covariance(int players) {
  CResultSet rs = GenerateRatedGames(unsigned(players) * 40, players, 2);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);
  auto start = std::chrono::steady_clock::now();
  bt.ComputeCovariance();
  std::cout << "covariance of " << players << " players " << SecondsSince(start)
            << " s\n";
  start = std::chrono::steady_clock::now();
  bt.ComputeLikelihoodOfSuperiority();
  std::cout << "likelihood of superiority " << SecondsSince(start) << " s\n";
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
