// Time of the player maintenance operations on a rating-list sized set:
// 1,000,000 games among 3,000 players, a few players with many games and
// many with few. The StepByStep runs are the plain player-by-player scans,
// for comparison; they take seconds, so they run once.
//   bench_maintenance [--games N] [benchmark options]
// --games sets the size of the set (the players stay 3,000). A signature
// line describes the set; the counters beside the times tell what is left.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "results/CResultSet.h"

namespace {

const unsigned kPlayers = 3000;
unsigned kGames = 1000000;
// With the skew below, about a third of the players have fewer games.
const int kRare = 400;

struct Set {
  CResultSet rs;
  std::vector<std::string> names;
};

const Set& BigSet() {
  static const Set set = [] {
    Set s;
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> unit(0, 1);
    auto player = [&] {
      double u = unit(gen);
      return unsigned(u * u * kPlayers) % kPlayers;
    };
    for (unsigned k = 0; k < kGames; k++) {
      unsigned w = player(), b = player();
      s.rs.Append(w, b, gen() % 3);
    }
    for (unsigned p = 0; p < kPlayers; p++)
      s.names.push_back("Player " + std::to_string(p));
    return s;
  }();
  return set;
}

// Runs op on a fresh copy of the big set at every iteration; the copy is
// not timed.
template <class Op>
void OnCopies(benchmark::State& state, Op op) {
  for (auto _ : state) {
    state.PauseTiming();
    Set s = BigSet();
    state.ResumeTiming();
    op(s);
    benchmark::DoNotOptimize(s.rs.GetGames());
    state.PauseTiming();
    state.counters["games_left"] = s.rs.GetGames();
    state.counters["players_left"] = s.rs.GetPlayers();
    s = Set();
    state.ResumeTiming();
  }
}

void BM_RemovePlayer(benchmark::State& state) {
  OnCopies(state, [](Set& s) { s.rs.RemovePlayer(0); });
}

// Argument: the limit n; 2000000 makes every player rare.
void BM_RemoveRarePlayers(benchmark::State& state) {
  const int n = int(state.range(0));
  OnCopies(state, [&](Set& s) { s.rs.RemoveRarePlayers(n); });
}

void BM_PackPlayers(benchmark::State& state) {
  OnCopies(state, [](Set& s) { s.rs.PackPlayers(s.names); });
}

void BM_RemoveRareThenPack(benchmark::State& state) {
  OnCopies(state, [](Set& s) {
    s.rs.RemoveRarePlayers(kRare);
    s.rs.PackPlayers(s.names);
  });
}

// Argument: the forbidden result; 3 forbids nothing.
void BM_Connect(benchmark::State& state) {
  const int forbidden = int(state.range(0));
  OnCopies(state,
           [&](Set& s) { s.rs.Connect(kPlayers - 1, forbidden, s.names); });
}

void RemovePlayerStepByStep(CResultSet& rs, unsigned player) {
  for (int i = int(rs.GetGames()); --i >= 0;)
    if (rs.GetWhite(i) == player || rs.GetBlack(i) == player) rs.RemoveGame(i);
}

void BM_RemoveRareStepByStep(benchmark::State& state) {
  OnCopies(state, [](Set& s) {
    std::vector<unsigned> rare;
    for (unsigned p = 0; p < s.rs.GetPlayers(); p++)
      if (int64_t(s.rs.CountGames(p)) < kRare) rare.push_back(p);
    for (unsigned p : rare) RemovePlayerStepByStep(s.rs, p);
  });
}

}  // namespace

BENCHMARK(BM_RemovePlayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveRarePlayers)
    ->Arg(kRare)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackPlayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveRareThenPack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Connect)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveRareStepByStep)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--games") == 0 && i + 1 < argc)
      kGames = unsigned(std::atol(argv[++i]));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  const Set& set = BigSet();
  CChecksum games;
  for (unsigned g = 0; g < set.rs.GetGames(); g++)
    games.Add(uint64_t(set.rs.GetWhite(g)) << 34 |
              uint64_t(set.rs.GetBlack(g)) << 2 | set.rs.GetResult(g));
  PrintSignature(std::to_string(set.rs.GetGames()) + " games, " +
                 std::to_string(set.rs.GetPlayers()) + " players, games " +
                 games.Hex());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
