// The covariance and the commands built on it, on one thread and on eight,
// side by side in one run:
//   - the covariance of a connected list of 1,821 and of 4,000 players, its
//     time, the memory it took (in matrices of players x players doubles)
//     and, when the benchmark was built with OpenBLAS, the time of
//     OpenBLAS's Cholesky inverse (dpotrf and dpotri) of a matrix of the
//     same order on one thread and on eight;
//   - los (the full table), exactdist and the report's heat map.
//   bench_covariance [--covariance PLAYERS]... [--commands PLAYERS]
// Each run checks that eight threads give the very same result as one; the
// signature lines carry checksums of the one-thread results.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"

#ifdef ELORATE_BENCH_OPENBLAS
extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda,
             int* info);
void dpotri_(const char* uplo, const int* n, double* a, const int* lda,
             int* info);
void openblas_set_num_threads(int threads);
}
#endif

namespace {

const unsigned ManyThreads = 8;

// Resident memory of the process (VmRSS) or its peak (VmHWM), in bytes.
double Resident(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, std::strlen(field), field) == 0)
      return std::atof(line.c_str() + std::strlen(field)) * 1024;
  return 0;
}

// The peak starts again from the memory in use now (Linux).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string MatrixChecksum(const CMatrix& m) {
  CChecksum sum;
  for (int i = 0; i < m.GetRows(); i++)
    for (int j = 0; j < m.GetColumns(); j++) sum.Add(m.Element(i, j));
  return sum.Hex();
}

bool SameMatrix(const CMatrix& a, const CMatrix& b) {
  return a.GetRows() == b.GetRows() && a.GetColumns() == b.GetColumns() &&
         std::memcmp(a.Row(0), b.Row(0), sizeof(double) * a.GetSize()) == 0;
}

// Seconds of OpenBLAS's inverse of the matrix (lower triangle), or a
// negative number without OpenBLAS.
double ReferenceInverse(const CMatrix& m, int order, int threads) {
#ifdef ELORATE_BENCH_OPENBLAS
  std::vector<double> a(size_t(order) * order);
  for (int i = 0; i < order; i++)
    for (int j = 0; j < order; j++) a[size_t(i) * order + j] = m.Element(i, j);
  openblas_set_num_threads(threads);
  int info = 0;
  const auto start = std::chrono::steady_clock::now();
  dpotrf_("U", &order, a.data(), &order, &info);
  if (info == 0) dpotri_("U", &order, a.data(), &order, &info);
  const double seconds = SecondsSince(start);
  if (info != 0) std::cout << "OpenBLAS failed: info " << info << "\n";
  return seconds;
#else
  (void)m, (void)order, (void)threads;
  return -1;
#endif
}

std::string Reference(double seconds) {
  if (seconds < 0) return "OpenBLAS not built in";
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

void Covariance(int players) {
  CResultSet rs = GenerateRatedGames(unsigned(players) * 40, players, 5);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);

  const double square = double(players) * players * sizeof(double);
  CMatrix mOne(0, 0), mMany(0, 0);
  ResetPeak();
  const double before = Resident("VmRSS:");
  auto start = std::chrono::steady_clock::now();
  bt.ComputeCovariance(mOne, 1);
  const double one = SecondsSince(start);
  const double memory = (Resident("VmHWM:") - before) / square;
  ResetPeak();
  const double beforeMany = Resident("VmRSS:");
  start = std::chrono::steady_clock::now();
  bt.ComputeCovariance(mMany, ManyThreads);
  const double many = SecondsSince(start);
  const double memoryMany = (Resident("VmHWM:") - beforeMany) / square;
  const bool same = SameMatrix(mOne, mMany);
  mMany.SetSize(0, 0);

  // The leading players but the last: a positive definite matrix of the
  // order of the information matrix.
  const double blasOne = ReferenceInverse(mOne, players - 1, 1);
  const double blasMany = ReferenceInverse(mOne, players - 1, ManyThreads);
  std::cout << "covariance of " << players << " players: 1 thread " << one
            << " s (OpenBLAS " << Reference(blasOne) << "), " << ManyThreads
            << " threads " << many << " s (OpenBLAS " << Reference(blasMany)
            << "), " << one / many << " times faster; memory " << memory
            << " (1 thread) and " << memoryMany << " (" << ManyThreads
            << " threads) matrices of players x players doubles\n";
  PrintSignature("covariance " + std::to_string(players) + " players, " +
                 MatrixChecksum(mOne) +
                 (same ? ", the same on 8 threads" : ", DIFFERS on 8 threads"));
}

std::vector<std::string> Names(int players) {
  std::vector<std::string> names;
  for (int p = 0; p < players; p++)
    names.push_back("Engine " + std::to_string(p));
  return names;
}

// A command on a fresh interface after mm, on the number of threads: its
// time and its output (the report: the page written).
double Command(const CResultSet& rs, unsigned threads, const char* command,
               const std::string& parameters, std::string& output) {
  CEloRatingCUI cui(rs, Names(rs.GetPlayers()));
  std::istringstream in;
  std::ostringstream out;
  cui.ProcessCommand("mm", "", in, out);
  cui.ProcessCommand("threads", std::to_string(threads).c_str(), in, out);
  out.str("");
  const auto start = std::chrono::steady_clock::now();
  cui.ProcessCommand(command, parameters.c_str(), in, out);
  const double seconds = SecondsSince(start);
  cui.ProcessCommand("ratings", "", in, out);
  output = WithoutTimes(out.str());
  if (std::string(command) == "report") {
    std::ifstream page(parameters);
    std::ostringstream text;
    text << page.rdbuf();
    output += text.str();
  }
  return seconds;
}

void Commands(int players) {
  CResultSet rs = GenerateRatedGames(unsigned(players) * 20, players, 6);
  const std::string page = TemporaryPath("bench_covariance_report.html");
  struct CCase {
    const char* command;
    std::string parameters;
  };
  const CCase tCase[] = {{"los", ""}, {"exactdist", ""}, {"report", page}};
  for (const CCase& c : tCase) {
    std::string one, many;
    const double tOne = Command(rs, 1, c.command, c.parameters, one);
    const double tMany =
        Command(rs, ManyThreads, c.command, c.parameters, many);
    std::cout << c.command << ", " << players << " players: 1 thread " << tOne
              << " s, " << ManyThreads << " threads " << tMany << " s, "
              << tOne / tMany << " times faster\n";
    PrintSignature(
        std::string(c.command) + " " + std::to_string(players) +
        " players, outputs " + CChecksum().Add(one).Hex() +
        (one == many ? ", the same on 8 threads" : ", DIFFERS on 8 threads"));
  }
  std::remove(page.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int commandPlayers = 1500;
  for (int k = 1; k + 1 < argc; k += 2) {
    if (std::strcmp(argv[k], "--covariance") == 0)
      sizes.push_back(std::atoi(argv[k + 1]));
    else if (std::strcmp(argv[k], "--commands") == 0)
      commandPlayers = std::atoi(argv[k + 1]);
  }
  if (sizes.empty()) sizes = {1821, 4000};
  for (int players : sizes) Covariance(players);
  Commands(commandPlayers);
  return 0;
}
