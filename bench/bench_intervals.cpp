// Timings of the interval commands of the rating interface on generated
// rating lists: covariance and exactdist for a few hundred to 2,000
// players, and jointdist on the largest enumeration it accepts.
//   bench_intervals [games-per-player] [players...]
// Given sizes, the largest jointdist (4 players, 1001 points) is left out.
// The commands' outputs are not shown; a signature line after each run
// carries their checksum.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"

namespace {

std::vector<std::string> Names(int players) {
  std::vector<std::string> names;
  for (int p = 0; p < players; p++)
    names.push_back("Engine " + std::to_string(p));
  return names;
}

// Every command's output enters the checksum of its run.
CChecksum Outputs;

double Time(CEloRatingCUI& cui, const char* command, const char* parameters) {
  std::istringstream in;
  std::ostringstream out;
  const auto start = std::chrono::steady_clock::now();
  cui.ProcessCommand(command, parameters, in, out);
  const double seconds = SecondsSince(start);
  if (out.str().find("Error") != std::string::npos) std::cout << out.str();
  Outputs.Add(WithoutTimes(out.str()));
  return seconds;
}

void RatingList(int players, int gamesPerPlayer) {
  CResultSet rs =
      GenerateRatedGames(unsigned(players * gamesPerPlayer / 2), players, 7);
  CEloRatingCUI cui(rs, Names(players));
  Outputs = CChecksum();
  Time(cui, "mm", "");
  const double covariance = Time(cui, "covariance", "");
  const double exactdist = Time(cui, "exactdist", "");
  std::cout << players << " players, " << rs.GetGames() << " games: covariance "
            << covariance << " s, exactdist " << exactdist
            << " s (1001 points)\n";
  Time(cui, "ratings", "");
  PrintSignature(std::to_string(players) + " players, outputs " +
                 Outputs.Hex());
}

void Joint(int players, int games, const char* resolution) {
  CResultSet rs = GenerateRatedGames(unsigned(games), players, 3);
  CEloRatingCUI cui(rs, Names(players));
  Outputs = CChecksum();
  Time(cui, "mm", "");
  Time(cui, "resolution", resolution);
  std::cout << "jointdist, " << players << " players, " << games << " games, "
            << resolution << " points: " << Time(cui, "jointdist", "")
            << " s\n";
  Time(cui, "ratings", "");
  PrintSignature("jointdist " + std::to_string(players) + " players, " +
                 resolution + " points, outputs " + Outputs.Hex());
}

}  // namespace

int main(int argc, char** argv) {
  const int gamesPerPlayer = argc > 1 ? std::atoi(argv[1]) : 200;
  std::vector<int> sizes;
  for (int i = 2; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
  // The largest enumeration takes seconds: it runs at the full sizes only.
  const bool full = sizes.empty();
  if (full) sizes = {300, 1000, 2000};
  for (int players : sizes) RatingList(players, gamesPerPlayer);
  Joint(3, 3000, "1001");
  Joint(4, 600, "301");
  if (full) Joint(4, 600, "1001");
  return 0;
}
