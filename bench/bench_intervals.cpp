// Timings of the interval commands of the rating interface on generated
// rating lists: covariance and exactdist for a few hundred to 2,000
// players, and jointdist on the largest enumeration it accepts.
//   bench_intervals [games-per-player] [players...]
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rating/CEloRatingCUI.h"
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

std::vector<std::string> Names(int players) {
  std::vector<std::string> names;
  for (int p = 0; p < players; p++)
    names.push_back("Engine " + std::to_string(p));
  return names;
}

double Time(CEloRatingCUI& cui, const char* command, const char* parameters) {
  std::istringstream in;
  std::ostringstream out;
  const auto start = std::chrono::steady_clock::now();
  cui.ProcessCommand(command, parameters, in, out);
  const double seconds = Seconds(start);
  if (out.str().find("Error") != std::string::npos) std::cout << out.str();
  return seconds;
}

void RatingList(int players, int gamesPerPlayer) {
  CResultSet rs = Generate(unsigned(players * gamesPerPlayer / 2), players, 7);
  CEloRatingCUI cui(rs, Names(players));
  Time(cui, "mm", "");
  const double covariance = Time(cui, "covariance", "");
  const double exactdist = Time(cui, "exactdist", "");
  std::cout << players << " players, " << rs.GetGames() << " games: covariance "
            << covariance << " s, exactdist " << exactdist
            << " s (1001 points)\n";
}

void Joint(int players, int games, const char* resolution) {
  CResultSet rs = Generate(unsigned(games), players, 3);
  CEloRatingCUI cui(rs, Names(players));
  Time(cui, "mm", "");
  Time(cui, "resolution", resolution);
  std::cout << "jointdist, " << players << " players, " << games << " games, "
            << resolution << " points: " << Time(cui, "jointdist", "")
            << " s\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int gamesPerPlayer = argc > 1 ? std::atoi(argv[1]) : 200;
  std::vector<int> sizes;
  for (int i = 2; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {300, 1000, 2000};
  for (int players : sizes) RatingList(players, gamesPerPlayer);
  Joint(3, 3000, "1001");
  Joint(4, 600, "301");
  Joint(4, 600, "1001");
  return 0;
}
