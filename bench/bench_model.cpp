// Timings of the rating model on generated games: condensing and fitting
// 1,000,000 games among 3,000 players, and the full covariance matrix.
//   bench_model [games players] [covariance sizes...]
// Each part ends with a signature line: the log-likelihood after the fit and
// checksums of the variances, the covariance matrix and the likelihoods of
// superiority.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"

namespace {

// Elements go in row by row and the checksum depends on their order, so both loops must keep it
// for signatures of two runs to be comparable.
std::string MatrixChecksum(const CMatrix& m) {
  CChecksum sum;
  for (int i = 0; i < m.GetRows(); i++)
    for (int j = 0; j < m.GetColumns(); j++) sum.Add(m.Element(i, j));
  return sum.Hex();
}

// Fits one generated set twice on the same model object, timing each stage by restarting a single
// clock. The seed is fixed, so runs with equal arguments get the same games and their signatures
// can be compared.
void Fit(unsigned games, int players) {
  CResultSet rs = GenerateRatedGames(games, players, 1);
  std::cout << games << " games, " << players << " players\n";
  auto start = std::chrono::steady_clock::now();
  CCondensedResults crs(rs);
  const double condense = SecondsSince(start);
  // Summed before the prior is added and outside both timed stretches; perEntry later divides by
  // this count.
  long entries = 0;
  for (int i = 0; i < crs.GetPlayers(); i++) entries += crs.GetOpponents(i);
  start = std::chrono::steady_clock::now();
  crs.AddPrior(2);
  const double prior = SecondsSince(start);
  std::cout << "condense " << condense << " s (" << entries
            << " entries), prior " << prior << " s\n";

  CBradleyTerry bt(crs);
  // The time of one iteration over one entry, the measure of the sweeps.
  auto perEntry = [&](double seconds, const CFitOutcome& outcome) {
    // For example, 0.5 s for 50 iterations over 1,000,000 entries gives 0.5 / 50 / 1e6 * 1e9 = 10
    // ns.
    return std::to_string(outcome.Iterations) + " iterations, " +
           std::to_string(seconds / outcome.Iterations / double(entries) *
                          1e9) +
           " ns per entry and iteration";
  };
  start = std::chrono::steady_clock::now();
  CFitOutcome outcome = bt.MinorizationMaximization(0, 0, 1e-5);
  double seconds = SecondsSince(start);
  std::cout << "mm fixed advantage and draw Elo " << seconds << " s ("
            << perEntry(seconds, outcome) << ")\n";
  start = std::chrono::steady_clock::now();
  // Runs on the object already fitted above, so the variances and the signature below describe the
  // state after this second fit.
  outcome = bt.MinorizationMaximization(1, 1, 1e-5);
  seconds = SecondsSince(start);
  std::cout << "mm fitted advantage and draw Elo " << seconds << " s ("
            << perEntry(seconds, outcome) << "): advantage " << bt.eloAdvantage
            << ", draw Elo " << bt.eloDraw << "\n";
  // GetVariance receives a bare pointer without a length, so the vector must have its full size
  // beforehand.
  std::vector<double> variance(players);
  start = std::chrono::steady_clock::now();
  bt.GetVariance(variance.data());
  std::cout << "variance " << SecondsSince(start) << " s\n";
  CChecksum varianceSum;
  for (double v : variance) varianceSum.Add(v);
  PrintSignature("fit " + std::to_string(rs.GetGames()) + " games, " +
                 std::to_string(entries) + " entries, log-likelihood " +
                 Exact(bt.LogLikelihood()) + ", advantage " +
                 Exact(bt.eloAdvantage) + ", draw Elo " + Exact(bt.eloDraw) +
                 ", variances " + varianceSum.Hex());
}

// The set grows with the players, 40 games for each: 1,000 players give 40,000 games. The fit
// comes first and is not timed here.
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
  // Restarted so that the covariance time printed above is not counted again.
  start = std::chrono::steady_clock::now();
  bt.ComputeLikelihoodOfSuperiority();
  std::cout << "likelihood of superiority " << SecondsSince(start) << " s\n";
  PrintSignature("covariance " + std::to_string(players) +
                 " players, log-likelihood " + Exact(bt.LogLikelihood()) +
                 ", covariance " + MatrixChecksum(bt.mCovariance) +
                 ", superiority " + MatrixChecksum(bt.mLOS));
}

}  // namespace

int main(int argc, char** argv) {
  unsigned games = 1000000;
  int players = 3000;
  std::vector<int> sizes = {1000, 2000};
  // A single argument is ignored and the defaults stay. With exactly two, the size list ends up
  // empty and only the fit runs.
  if (argc >= 3) {
    games = unsigned(std::atol(argv[1]));
    players = std::atoi(argv[2]);
    sizes.clear();
    for (int k = 3; k < argc; k++) sizes.push_back(std::atoi(argv[k]));
  }
  // A game count of 0 skips the fit: "0 0 500" times just the covariance of 500 players.
  if (games > 0) Fit(games, players);
  for (int n : sizes) Covariance(n);
  return 0;
}
