// Timings of the tournament simulation: round robins of 10 and 20 players,
// 100,000 simulated tournaments each, from scratch and half played.
//   bench_simulate [simulations]
// A signature line after each run carries a checksum of the simulated table
// (every player's sums of points and of squares, expected rank and rank
// percentages).
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "prediction/CRandom.h"
#include "prediction/CTournamentSimulation.h"
#include "results/CResultSet.h"

namespace {

// The first half of the schedule of a double round robin, with results
// taken from a fixed pattern.
CResultSet HalfPlayed(int players) {
  CResultSet rs;
  int k = 0;
  for (int w = 0; w < players; w++)
    for (int b = 0; b < players; b++)
      if (w != b && (w + b) % 2 == 0) rs.Append(w, b, unsigned(k++ % 3));
  return rs;
}

void Run(int players, int rounds, bool halfPlayed, int simulations,
         const CBradleyTerry& model) {
  std::vector<double> vElo(players), vStdDev(players);
  for (int i = 0; i < players; i++) {
    vElo[i] = 2800 - 15 * i;
    vStdDev[i] = 20 + i;
  }
  const int tScore[3] = {0, 1, 2};
  CResultSet rs = halfPlayed ? HalfPlayed(players) : CResultSet();
  CRandom<uint32_t> random(1);
  CTournamentSimulation simulation(model, vElo, vStdDev, rounds, tScore);
  std::ostringstream warnings;
  const auto start = std::chrono::steady_clock::now();
  simulation.CountPlayedGames(rs, warnings);
  simulation.Simulate(simulations, random);
  const double seconds = SecondsSince(start);
  const long games = long(simulations) * players * (players - 1) * rounds -
                     long(simulations) * rs.GetGames();
  std::cout << players << " players, " << rounds << " round(s), "
            << rs.GetGames() << " games played, " << simulations
            << " simulations: " << seconds << " s, "
            << 1e9 * seconds / double(games) << " ns per simulated game"
            << " (winner " << simulation.GetRanked(0) << ", ERank "
            << simulation.ExpectedRank(simulation.GetRanked(0)) << ")\n";
  CChecksum table;
  for (int p = 0; p < players; p++) {
    table.Add(simulation.GetSumOfPoints(p)).Add(simulation.GetSumOfSquares(p));
    table.Add(simulation.ExpectedRank(p));
    for (int r = 0; r < players; r++)
      table.Add(uint64_t(simulation.Percentage(p, r)));
  }
  PrintSignature(
      std::to_string(players) + " players, " + std::to_string(rounds) +
      " round(s), " + std::to_string(rs.GetGames()) + " played, " +
      std::to_string(simulations) + " simulations, table " + table.Hex());
}

}  // namespace

int main(int argc, char** argv) {
  const int simulations = argc > 1 ? std::atoi(argv[1]) : 100000;
  CResultSet empty;
  CCondensedResults crs(empty);
  CBradleyTerry model(crs);
  for (int players : {10, 20}) {
    Run(players, 1, false, simulations, model);
    Run(players, 1, true, simulations, model);
    Run(players, 2, false, simulations, model);
  }
  return 0;
}
