// The daily road of a rating-list maintainer, timed step by step:
//   readpgn FILE, elo, mm 1 1, ratings
// on generated PGN files of 100,000 and 1,000,000 games among 3,000 players
// (or on the files given on the command line, e.g. real tournament files).
// The generated files go to the temporary folder ($TMPDIR, else /tmp).
//
//   bench_road [--games N]... [--generated N P]... [--tcec DIR] [FILE.pgn]...
//
// --generated N P: a road of N games among P players generated in memory
// (a big list without its text: generate, elo, mm 1 1, ratings).
//
// Each step runs the same command a user types, on the interfaces the
// program builds. After each step the wall time and the peak resident
// memory of that step (Linux: the high-water mark is reset before it) are
// written to standard output; the commands' outputs and the loading
// progress go to /dev/null, the fit's progress lines stay on standard
// output. A signature line ends each road: the games and players loaded and
// a checksum of the rating list.
//
// With --tcec DIR, the real tournament files (*.pgn) of DIR are loaded
// together, when the directory exists.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

namespace {

const int Players = 3000;

class CRandomSource {
 public:
  explicit CRandomSource(uint64_t seed) : state(seed) {}
  double Uniform() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 11) / 9007199254740992.0;
  }
  int Below(int n) { return int(Uniform() * n); }
  double Normal() {  // Box-Muller
    double u = 1 - Uniform(), v = Uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  uint64_t state;
};

// Engines with ratings spread like a rating list's, each game between two
// players at most 400 points apart, decided by the model's probabilities.
std::string GeneratePGN(long games) {
  std::string path =
      TemporaryPath("bench_road_" + std::to_string(games) + ".pgn");
  std::ofstream out(path, std::ios::binary);
  CRandomSource rng(12345 + games);
  std::vector<double> elo(Players);
  for (double& r : elo) r = 2800 + 250 * rng.Normal();
  const double advantage = 32.8, drawElo = 97.3;
  static const char* const tszResult[] = {"0-1", "1/2-1/2", "1-0"};
  std::string text;
  for (long g = 0; g < games; g++) {
    int w = rng.Below(Players), b;
    do b = rng.Below(Players);
    while (b == w || std::fabs(elo[w] - elo[b]) > 400);
    double delta = elo[w] - elo[b];
    double pWin = 1 / (1 + std::pow(10, (drawElo - advantage - delta) / 400));
    double pLoss = 1 / (1 + std::pow(10, (drawElo + advantage + delta) / 400));
    double u = rng.Uniform();
    int r = u < pWin ? 2 : u < pWin + pLoss ? 0 : 1;
    text.clear();
    text += "[Event \"Generated rating list\"]\n[Site \"Bench\"]\n";
    text +=
        "[Date \"2026.12.22\"]\n[Round \"" + std::to_string(g + 1) + "\"]\n";
    text += "[White \"Engine " + std::to_string(w) + "\"]\n";
    text += "[Black \"Engine " + std::to_string(b) + "\"]\n";
    text += std::string("[Result \"") + tszResult[r] + "\"]\n\n";
    text += "1. e4 {+0.30/20 1.2s} e5 {-0.25/19 1.1s} 2. Nf3 Nc6 3. Bb5 a6 ";
    text += std::string(tszResult[r]) + "\n\n";
    out << text;
  }
  return path;
}

void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

class CStep {
 public:
  explicit CStep(const char* name) : Name(name) {
    ResetPeakMemory();
    Start = std::chrono::steady_clock::now();
  }
  ~CStep() {
    double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start)
            .count();
    std::cout.flush();
    std::printf("  %-10s %9.3f s   peak%s\n", Name, s, PeakMemory().c_str());
  }

 private:
  const char* Name;
  std::chrono::steady_clock::time_point Start;
};

// elo, mm 1 1 and ratings on the games loaded, timed from start; the
// signature line ends the road.
void RateGames(CResultSet& rs, std::vector<std::string>& names,
               CResultSetCUI& root,
               std::chrono::steady_clock::time_point start) {
  std::istringstream noInput;
  std::ofstream devNull("/dev/null");
  std::cout << "  " << rs.GetGames() << " games, " << names.size()
            << " players\n";
  CEloRatingCUI* elo;
  {
    CStep step("elo");
    elo = new CEloRatingCUI(rs, names, &root, CConsoleUI::Modal);
  }
  {
    CStep step("mm 1 1");
    std::cout.flush();
    elo->ProcessCommand("mm", "1 1", noInput, devNull);
  }
  std::ostringstream ratings;
  {
    CStep step("ratings");
    elo->ProcessCommand("ratings", "", noInput, ratings);
  }
  delete elo;
  double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::printf("  %-10s %9.3f s\n", "total", total);
  PrintSignature(std::to_string(rs.GetGames()) + " games, " +
                 std::to_string(names.size()) + " players, ratings " +
                 CChecksum().Add(WithoutTimes(ratings.str())).Hex());
}

// label names the files in the first line: the files themselves by default.
void RunRoad(const std::vector<std::string>& files,
             const std::string& label = "") {
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI root(rs, names);
  std::istringstream noInput;
  std::ofstream devNull("/dev/null");
  std::cout << "road on";
  if (!label.empty())
    std::cout << " " << label;
  else
    for (const std::string& f : files) std::cout << " " << f;
  std::cout << "\n";
  std::cout.flush();
  auto start = std::chrono::steady_clock::now();
  {
    CStep step("readpgn");
    std::streambuf* stderrBuffer = std::cerr.rdbuf(devNull.rdbuf());
    for (const std::string& f : files)
      root.ProcessCommand("readpgn", f.c_str(), noInput, devNull);
    std::cerr.rdbuf(stderrBuffer);
  }
  RateGames(rs, names, root, start);
}

// The road of a big rating list without its PGN text: the games are
// generated in memory (players meeting random opponents of the whole
// field), then rated as after readpgn.
void RunGeneratedRoad(unsigned games, int players) {
  std::cout << "road on " << games << " games among " << players
            << " players generated in memory\n";
  std::cout.flush();
  CResultSet rs;
  std::vector<std::string> names;
  {
    CStep step("generate");
    rs = GenerateRatedGames(games, players, 21);
    for (int i = 0; i < players; i++)
      names.push_back("Engine " + std::to_string(i));
  }
  CResultSetCUI root(rs, names);
  RateGames(rs, names, root, std::chrono::steady_clock::now());
}

// The PGN files of a directory, in name order.
std::vector<std::string> PgnFiles(const std::string& directory) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().extension() == ".pgn")
      paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  std::vector<std::pair<unsigned, int>> generated;  // games, players
  std::vector<std::string> files;
  std::string tcec;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--games") == 0 && i + 1 < argc)
      sizes.push_back(std::atol(argv[++i]));
    else if (std::strcmp(argv[i], "--generated") == 0 && i + 2 < argc) {
      const unsigned games = unsigned(std::atol(argv[++i]));
      generated.push_back({games, std::atoi(argv[++i])});
    } else if (std::strcmp(argv[i], "--tcec") == 0 && i + 1 < argc)
      tcec = argv[++i];
    else
      files.push_back(argv[i]);
  }
  if (!tcec.empty()) {
    if (std::filesystem::is_directory(tcec))
      RunRoad(PgnFiles(tcec), tcec + " (every .pgn file)");
    else
      std::cout << "tcec: " << tcec << " absent, skipped\n";
  }
  if (sizes.empty() && files.empty() && tcec.empty() && generated.empty())
    sizes = {100000, 1000000};
  for (long games : sizes) {
    std::string path = GeneratePGN(games);
    RunRoad({path});
    std::remove(path.c_str());
  }
  if (!files.empty()) RunRoad(files);
  for (const auto& g : generated) RunGeneratedRoad(g.first, g.second);
  return 0;
}
