// Helpers shared by the benchmark programs.
#ifndef ELORATE_BENCHSUPPORT_H
#define ELORATE_BENCHSUPPORT_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>

#include "results/CResultSet.h"
#include "support/RandomTournament.h"

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// A file of the temporary folder ($TMPDIR, else /tmp), where the benchmarks
// write their generated inputs.
inline std::string TemporaryPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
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
inline CResultSet GenerateRatedGames(unsigned games, int players,
                                     unsigned seed) {
  return RatedTournament(seed, players, games, 200, 32.8, 97.3);
}

// Checksums for the signature lines: FNV-1a over the bytes of a text or of
// the bits of numbers, so that a faster version computing something else
// shows a different line.
class CChecksum {
 public:
  CChecksum& Add(const std::string& text) {
    return AddBytes(text.data(), text.size());
  }
  CChecksum& Add(double x) { return AddBytes(&x, sizeof x); }
  CChecksum& Add(uint64_t x) { return AddBytes(&x, sizeof x); }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", (unsigned long long)Hash);
    return text;
  }

 private:
  CChecksum& AddBytes(const void* p, size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; i++) Hash = (Hash ^ c[i]) * 1099511628211ull;
    return *this;
  }
  uint64_t Hash = 14695981039346656037ull;
};

// A command's output without the elapsed times (hh:mm:ss,cc) some commands
// write, which differ from run to run.
inline std::string WithoutTimes(const std::string& output) {
  static const std::regex time("[0-9]{2,}:[0-9]{2}:[0-9]{2},[0-9]{2}");
  return std::regex_replace(output, time, "HH:MM:SS,cc");
}

// The deterministic line of a benchmark: what was computed, not how fast.
inline void PrintSignature(const std::string& text) {
  std::cout << "signature: " << text << "\n";
  std::cout.flush();
}

// A number written exactly enough to tell two computations apart.
inline std::string Exact(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

#endif
