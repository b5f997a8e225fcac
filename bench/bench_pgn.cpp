// Speed of readpgn on a big PGN file, against `wc -l` of the same file, and
// of readpgn on its zstd copy, against `zstd -dc` of that copy; of readpgn
// of the file split into --split files (bench/split_pgn.sh) by a wildcard,
// against readpgn of the one file; of readpgn of its xz copy of several
// blocks (`xz -T`) and its bzip2 copy of several streams (one a 900 kB
// piece, as parallel compressors write them) with --threads threads,
// against `xz -T -dc` and `lbzip2 -n -dc` (or `pbzip2 -p -dc`) with as
// many; and of readpgn of a file of many short games among many players
// (--name-games, --name-players), against finding the names in a map of
// strings, as readpgn once did.
//
//   bench_pgn [--size MB] [--copies N] [--file PATH] [--tcec DIR] [--no-tcec]
//             [--runs N] [--keep] [--generate-only] [--threads N]
//             [--split N] [--name-games N] [--name-players N]
//             [--xz-level N] [--sections LIST]
//
// --xz-level is the preset of the xz copy (default 6, xz's own; lower ones
// compress much faster). --sections picks the timings among
// zst,split,xz,bz2,names (all of them by default, each left out when its tool
// is missing).
//
// Without --file, a file of about --size MB (default 1024) is generated in
// the temporary folder ($TMPDIR, else /tmp): engine games with the usual
// tags, moves, glyphs, variations and a long brace comment after every
// move. --copies N builds it instead from N copies of the real tournament
// files (--tcec, default ../shared/data/tcec beside the project; 11 copies
// make about 0.9 GB). Every timing is taken with the file warm in the page
// cache, the best of --runs (default 3), the commands timed side by side in
// the same run. The .zst copy is made with the zstd tool when it is
// installed. Generated files are deleted at the end unless --keep is given.
// The signature lines (games and players loaded) must not change with the
// speed. If the real files exist, loading all of them is timed too, unless
// --no-tcec leaves them out.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "results/CPGN.h"
#include "results/CPGNLex.h"
#include "results/CPlayerIndex.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "results/CSTR.h"

namespace {

class CGenerator {
 public:
  explicit CGenerator(uint64_t seed) : state(seed) {}

  // Writes games until the file holds at least `bytes` bytes; returns the
  // number of games written.
  long Write(std::ostream& out, uint64_t bytes) {
    std::string game;
    uint64_t written = 0;
    long games = 0;
    while (written < bytes) {
      game.clear();
      AppendGame(game, games);
      out.write(game.data(), std::streamsize(game.size()));
      written += game.size();
      games++;
    }
    return games;
  }

 private:
  uint64_t state;

  unsigned Next(unsigned n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return unsigned((state >> 33) % n);
  }

  std::string Engine() {
    static const char* const names[] = {
        "Stockfish",    "Houdini", "Komodo",   "Gull",   "Critter",  "Fire",
        "Andscacs",     "Booot",   "Chiron",   "Fizbo",  "Hannibal", "Jonny",
        "Nirvanachess", "Rybka",   "Shredder", "Texel",  "Vajolet",  "Bobcat",
        "Protector",    "Equinox", "Ginkgo",   "Nemo",   "Arasan",   "Crafty",
        "Spike",        "Junior",  "Naum",     "Hiarcs", "Sjeng",    "Scorpio"};
    std::string name = names[Next(30)];
    name += ' ';
    name += std::to_string(1 + Next(9));
    if (Next(3) == 0) name += "." + std::to_string(Next(10));
    if (Next(5) == 0) name += " 64-bit";
    return name;
  }

  std::string Square() {
    std::string s;
    s += char('a' + Next(8));
    s += char('1' + Next(8));
    return s;
  }

  std::string Move() {
    static const char* const pieces[] = {"", "", "", "N", "B", "R", "Q", "K"};
    unsigned kind = Next(100);
    if (kind < 3) return Next(2) ? "O-O" : "O-O-O";
    std::string m = pieces[Next(8)];
    if (Next(4) == 0)
      m += m.empty() ? std::string(1, char('a' + Next(8))) + "x" : "x";
    m += Square();
    if (kind > 96) m += "=Q";
    if (Next(8) == 0) m += Next(10) ? "+" : "#";
    return m;
  }

  // A comment of the kind engine tournaments write after every move.
  std::string EngineComment() {
    std::string c = "{ d=" + std::to_string(20 + Next(30)) +
                    ", sd=" + std::to_string(40 + Next(30)) + ", pd=" + Move() +
                    ", mt=00:0" + std::to_string(Next(10)) + ":" +
                    std::to_string(10 + Next(50)) +
                    ", tl=01:" + std::to_string(10 + Next(50)) + ":" +
                    std::to_string(10 + Next(50)) +
                    ", s=" + std::to_string(10000 + Next(90000)) +
                    " kN/s, n=" + std::to_string(Next(1000000000)) + ", pv=";
    for (unsigned i = 5 + Next(30); i > 0; i--) c += Move() + " ";
    c += ", tb=" + std::to_string(Next(100)) +
         ", R50=" + std::to_string(Next(50)) +
         ", wv=" + std::to_string(Next(300)) + "." + std::to_string(Next(100)) +
         ", }";
    return c;
  }

  void AppendGame(std::string& g, long number) {
    static const char* const results[] = {"1-0", "0-1", "1/2-1/2", "1/2-1/2",
                                          "*"};
    const char* result = results[Next(100) < 99 ? Next(4) : 4];
    g += "[Event \"Computer Chess Championship Season " +
         std::to_string(1 + number / 5000) +
         "\"]\n[Site \"http://example.org\"]\n[Date \"2016." +
         std::to_string(10 + Next(3)) + "." + std::to_string(10 + Next(18)) +
         "\"]\n[Round \"" + std::to_string(1 + number % 300) + "." +
         std::to_string(1 + Next(4)) + "\"]\n[White \"" + Engine() +
         "\"]\n[Black \"" + Engine() + "\"]\n[Result \"" + result +
         "\"]\n[BlackElo \"" + std::to_string(2900 + Next(300)) +
         "\"]\n[ECO \"" + char('A' + Next(5)) + std::to_string(10 + Next(90)) +
         "\"]\n[Opening \"Sicilian: Najdorf, 7.f4\"]\n"
         "[PlyCount \"" +
         std::to_string(60 + Next(100)) +
         "\"]\n[Termination \"adjudication\"]\n[TimeControl "
         "\"10800+15\"]\n[WhiteElo \"" +
         std::to_string(2900 + Next(300)) + "\"]\n\n";
    g += "{ WhiteEngineOptions: Protocol=UCI; Hash=32768; Threads=44; "
         "SyzygyPath=C:/Syzygy/; OwnBook=false; Ponder=false; }\n";
    unsigned moves = 30 + Next(70);
    for (unsigned m = 1; m <= moves; m++) {
      g += std::to_string(m) + ". " + Move();
      if (m < 8) {
        g += " { book } " + Move() + " { book }\n";
        continue;
      }
      if (Next(20) == 0) g += Next(2) ? "!?" : " $1";
      g += " " + EngineComment() + "\n";
      if (Next(25) == 0)
        g += "(" + std::to_string(m) + "... " + Move() + " " + Move() + ")\n";
      g += Move() + " " + EngineComment() + "\n";
    }
    g += result;
    g += "\n\n";
  }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Reads the file once so that both timings find it in the page cache.
void Warm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), std::streamsize(block.size())) ||
         in.gcount() > 0) {
  }
}

// The best time of a shell command.
double TimeCommand(const std::string& command, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
      std::cerr << "failed: " << command << "\n";
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
  }
  return best;
}

bool HaveTool(const char* name) {
  return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1")
                         .c_str()) == 0;
}

struct Loaded {
  double seconds;
  unsigned games;
  std::size_t players;
};

// The readpgn command of a fresh result-set interface on each file (a
// name may be a wildcard), with the threads given.
Loaded TimeReadpgn(const std::vector<std::string>& paths, int runs,
                   unsigned threads = 1) {
  Loaded best{1e30, 0, 0};
  for (int i = 0; i < runs; i++) {
    CResultSet rs;
    std::vector<std::string> names;
    CResultSetCUI cui(rs, names);
    cui.SetThreads(threads);
    std::istringstream in;
    std::ostringstream out;
    // The progress lines go to a buffer, not to the console.
    std::ostringstream progress;
    std::streambuf* console = std::cerr.rdbuf(progress.rdbuf());
    auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths)
      cui.ProcessCommand("readpgn", path.c_str(), in, out);
    double s = Seconds(std::chrono::steady_clock::now() - start);
    std::cerr.rdbuf(console);
    if (!out.str().empty()) std::cerr << out.str();
    if (s < best.seconds) best = {s, rs.GetGames(), names.size()};
  }
  return best;
}

// shared/data/tcec in the nearest folder above the project that has one.
std::string DefaultTcecDir() {
  std::filesystem::path project =
      std::filesystem::path(__FILE__).parent_path().parent_path();
  std::error_code error;
  for (std::filesystem::path up = project.parent_path(); !up.empty();
       up = up.parent_path()) {
    std::filesystem::path candidate = up / "shared" / "data" / "tcec";
    if (std::filesystem::is_directory(candidate, error))
      return candidate.string();
    if (up == up.parent_path()) break;
  }
  return (project.parent_path() / "shared" / "data" / "tcec").string();
}

// The real tournament files of the folder, in order.
std::vector<std::string> RealFiles(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".pgn")
      paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A label and its time, with the speed over the file's bytes.
void PrintTime(const std::string& label, double bytes, double seconds) {
  std::cout << label << ':'
            << std::string(label.size() < 13 ? 13 - label.size() : 1, ' ')
            << seconds << " s (" << bytes / 1e6 / seconds << " MB/s)\n";
}

void PrintTimes(const std::string& what, double bytes, double seconds,
                const std::string& other, double otherSeconds) {
  PrintTime(other, bytes, otherSeconds);
  PrintTime(what, bytes, seconds);
  std::cout << "ratio:        " << seconds / otherSeconds << " x " << other
            << "\n";
}

// Short games (tags and result only) among `players` players: the time goes
// into finding the players by name.
void WriteManyNames(const std::string& path, long games, long players) {
  std::ofstream out(path, std::ios::binary);
  uint64_t state = 20260101;
  auto next = [&](uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  static const char* const results[] = {"1-0", "0-1", "1/2-1/2"};
  std::string text;
  for (long g = 0; g < games; g++) {
    const uint64_t white = next(uint64_t(players));
    const uint64_t black = next(uint64_t(players));
    const char* result = results[next(3)];
    text += "[White \"Engine " + std::to_string(white) + " v" +
            std::to_string(white % 7) + "\"]\n[Black \"Engine " +
            std::to_string(black) + " v" + std::to_string(black % 7) +
            "\"]\n[Result \"" + result + "\"]\n\n" + result + "\n\n";
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
}

// The games of a file of tags and results (as WriteManyNames writes),
// their players found in a map of strings, as readpgn did before its index
// of names: a reference for the time of that finding.
Loaded TimeNamesInMap(const std::string& path, int runs) {
  Loaded best{1e30, 0, 0};
  for (int i = 0; i < runs; i++) {
    auto start = std::chrono::steady_clock::now();
    std::ifstream in(path, std::ios::binary);
    CPGNLex lex(in);
    CResultSet rs;
    std::vector<std::string> names;
    std::map<std::string, unsigned, std::less<>> numberOf;
    auto find = [&](const char* name) {
      auto it = numberOf.find(std::string_view(name));
      if (it != numberOf.end()) return it->second;
      const unsigned number = unsigned(names.size());
      names.emplace_back(name);
      numberOf.emplace(names.back(), number);
      return number;
    };
    CSTR str;
    while (CPGN::ReadSTR(str, lex)) {
      const int result = str.GetResult();
      if (result < 0 || result > 2) continue;
      const unsigned white = find(str.GetWhite());
      const unsigned black = find(str.GetBlack());
      rs.Append(white, black, unsigned(result));
    }
    double s = Seconds(std::chrono::steady_clock::now() - start);
    if (s < best.seconds) best = {s, rs.GetGames(), names.size()};
  }
  return best;
}

void PrintSignature(const Loaded& loaded, const std::string& what) {
  std::cout << "signature:    " << loaded.games << " games, " << loaded.players
            << " players (" << what << ")\n";
}

// A compressed copy of the file made by a shell command, readpgn of it
// timed against a reference command that decodes it (left out when its
// tool is missing). False when the copy loads differently.
bool TimeCompressed(const std::string& file, double bytes, int runs,
                    unsigned threads, const Loaded& plain,
                    const std::string& suffix, const std::string& make,
                    const std::string& reference, bool keep) {
  const std::string copy = file + suffix;
  if (std::system(make.c_str()) != 0) {
    std::cout << suffix << ": could not make the copy\n";
    return false;
  }
  Warm(copy);
  const std::string label = "readpgn " + suffix;
  Loaded packed = TimeReadpgn({copy}, runs, threads);
  if (!reference.empty()) {
    const double other =
        TimeCommand(reference + " '" + copy + "' > /dev/null", runs);
    PrintTimes(label, bytes, packed.seconds, reference, other);
  } else {
    PrintTime(label, bytes, packed.seconds);
    std::cout << "reference:    skipped, no tool\n";
  }
  PrintSignature(packed, suffix);
  if (!keep) std::filesystem::remove(copy);
  if (packed.games == plain.games && packed.players == plain.players)
    return true;
  std::cout << "error: the " << suffix << " copy loads differently\n";
  return false;
}

bool Wanted(const std::string& sections, const std::string& name) {
  return ("," + sections + ",").find("," + name + ",") != std::string::npos;
}

// bench/ of the sources, where the split script is.
std::string BenchDir() {
  return std::filesystem::path(__FILE__).parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 1024;
  int copies = 0;
  std::string file, tcec = DefaultTcecDir();
  bool keep = false, generateOnly = false, useTcec = true;
  int runs = 3;
  unsigned threads = 4;
  int split = 600;
  long nameGames = 3000000, namePlayers = 100000;
  int xzLevel = 6;
  std::string sections = "zst,split,xz,bz2,names";
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--size" && hasValue)
      megabytes = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--copies" && hasValue)
      copies = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--file" && hasValue)
      file = argv[++i];
    else if (arg == "--tcec" && hasValue)
      tcec = argv[++i];
    else if (arg == "--no-tcec")
      useTcec = false;
    else if (arg == "--runs" && hasValue)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--keep")
      keep = true;
    else if (arg == "--generate-only")
      generateOnly = keep = true;
    else if (arg == "--threads" && hasValue)
      threads = unsigned(std::max(1, std::atoi(argv[++i])));
    else if (arg == "--split" && hasValue)
      split = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--name-games" && hasValue)
      nameGames = std::max(1L, std::atol(argv[++i]));
    else if (arg == "--name-players" && hasValue)
      namePlayers = std::max(1L, std::atol(argv[++i]));
    else if (arg == "--xz-level" && hasValue)
      xzLevel = std::min(9, std::max(0, std::atoi(argv[++i])));
    else if (arg == "--sections" && hasValue)
      sections = argv[++i];
    else {
      std::cerr << "usage: bench_pgn [--size MB] [--copies N] [--file PATH] "
                   "[--tcec DIR] "
                   "[--no-tcec] [--runs N] [--keep] [--generate-only] "
                   "[--threads N] [--split N] [--name-games N] "
                   "[--name-players N] [--xz-level N] [--sections LIST]\n";
      return 2;
    }
  }

  const std::vector<std::string> real =
      useTcec ? RealFiles(tcec) : std::vector<std::string>();
  if (copies > 0 && real.empty()) {
    std::cout << "copies: skipped, no real files in " << tcec
              << "; generating instead\n";
    copies = 0;
  }
  bool generated = file.empty();
  if (generated && copies > 0) {
    file = TemporaryPath("bench_pgn_" + std::to_string(copies) + "_copies.pgn");
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < copies; i++)
      for (const std::string& path : real)
        out << std::ifstream(path, std::ios::binary).rdbuf();
    std::cout << "built " << file << " from " << copies << " copies of "
              << real.size() << " files\n";
  } else if (generated) {
    file = TemporaryPath("bench_pgn_" + std::to_string(megabytes) + "MB.pgn");
    std::ofstream out(file, std::ios::binary);
    auto start = std::chrono::steady_clock::now();
    long games = CGenerator(20161111).Write(out, megabytes << 20);
    out.close();
    std::cout << "generated " << file << ": " << games << " games in "
              << Seconds(std::chrono::steady_clock::now() - start) << " s\n";
  }
  if (generateOnly) return 0;

  double bytes = double(std::filesystem::file_size(file));
  Warm(file);
  double wc = TimeCommand("wc -l '" + file + "' > /dev/null", runs);
  Loaded loaded = TimeReadpgn({file}, runs);
  std::cout << "file:         " << file << " (" << bytes / 1e6 << " MB)\n";
  PrintTimes("readpgn", bytes, loaded.seconds, "wc -l", wc);
  std::cout << "signature:    " << loaded.games << " games, " << loaded.players
            << " players\n";

  int status = 0;
  if (Wanted(sections, "zst") && HaveTool("zstd")) {
    const std::string zst = file + ".zst";
    if (std::system(
            ("zstd -q -f -T0 '" + file + "' -o '" + zst + "'").c_str()) == 0) {
      Warm(zst);
      double zstd = TimeCommand("zstd -dc '" + zst + "' > /dev/null", runs);
      Loaded packed = TimeReadpgn({zst}, runs);
      PrintTimes("readpgn .zst", bytes, packed.seconds, "zstd -dc", zstd);
      std::cout << "signature:    " << packed.games << " games, "
                << packed.players << " players (.zst)\n";
      if (packed.games != loaded.games || packed.players != loaded.players) {
        std::cout << "error: the .zst copy loads differently\n";
        status = 1;
      }
      if (!keep) std::filesystem::remove(zst);
    }
  } else if (Wanted(sections, "zst")) {
    std::cout << ".zst:         skipped, no zstd tool\n";
  }

  // The same games in many files, read by one wildcard.
  if (Wanted(sections, "split")) {
    const std::string dir = file + ".parts";
    std::filesystem::remove_all(dir);
    const std::string command = "sh '" + BenchDir() + "/split_pgn.sh' '" +
                                file + "' " + std::to_string(split) + " '" +
                                dir + "'";
    if (std::system(command.c_str()) != 0) {
      std::cout << "split:        could not split the file\n";
      status = 1;
    } else {
      std::size_t parts = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        Warm(entry.path().string());
        parts++;
      }
      Loaded whole = TimeReadpgn({file}, runs, threads);
      Loaded all = TimeReadpgn({dir + "/*.pgn"}, runs, threads);
      const std::string label = "readpgn " + std::to_string(parts) + " files";
      PrintTimes(label, bytes, all.seconds, "readpgn 1 file", whole.seconds);
      std::cout << "threads:      " << threads << "\n";
      PrintSignature(all, std::to_string(parts) + " files");
      if (all.games != loaded.games || all.players != loaded.players) {
        std::cout << "error: the files load differently from the one file\n";
        status = 1;
      }
    }
    if (!keep) std::filesystem::remove_all(dir);
  }

  const std::string n = std::to_string(threads);
  if (Wanted(sections, "xz") && HaveTool("xz")) {
    const std::string make = "xz -q -f -k -" + std::to_string(xzLevel) + " -T" +
                             n + " -c '" + file + "' > '" + file + ".xz'";
    if (!TimeCompressed(file, bytes, runs, threads, loaded, ".xz", make,
                        "xz -T" + n + " -dc", keep))
      status = 1;
  } else if (Wanted(sections, "xz")) {
    std::cout << ".xz:          skipped, no xz tool\n";
  }

  // One bzip2 stream for every 900 kB of text.
  if (Wanted(sections, "bz2") && HaveTool("bzip2") && HaveTool("split")) {
    const std::string make = "split -b 900000 --filter='bzip2 -c' '" + file +
                             "' > '" + file + ".bz2'";
    const std::string reference = HaveTool("lbzip2") ? "lbzip2 -n" + n + " -dc"
                                  : HaveTool("pbzip2")
                                      ? "pbzip2 -p" + n + " -dc"
                                      : "";
    if (!TimeCompressed(file, bytes, runs, threads, loaded, ".bz2", make,
                        reference, keep))
      status = 1;
  } else if (Wanted(sections, "bz2")) {
    std::cout << ".bz2:         skipped, no bzip2 or split tool\n";
  }

  // Many players: the time goes into finding them by name.
  if (Wanted(sections, "names")) {
    const std::string names =
        TemporaryPath("bench_pgn_names_" + std::to_string(nameGames) + ".pgn");
    WriteManyNames(names, nameGames, namePlayers);
    const double nameBytes = double(std::filesystem::file_size(names));
    Warm(names);
    Loaded map = TimeNamesInMap(names, runs);
    Loaded indexed = TimeReadpgn({names}, runs);
    std::cout << "names:        " << nameGames << " games among " << namePlayers
              << " players\n";
    PrintTimes("readpgn", nameBytes, indexed.seconds, "names in a map",
               map.seconds);
    PrintSignature(indexed, "names");
    if (map.games != indexed.games || map.players != indexed.players) {
      std::cout << "error: the map finds other players\n";
      status = 1;
    }
    if (!keep) std::filesystem::remove(names);
  }

  if (!real.empty()) {
    double realBytes = 0;
    for (const std::string& path : real) {
      realBytes += double(std::filesystem::file_size(path));
      Warm(path);
    }
    Loaded all = TimeReadpgn(real, runs);
    std::cout << "tcec:         " << real.size() << " files, "
              << realBytes / 1e6 << " MB in " << all.seconds << " s ("
              << realBytes / 1e6 / all.seconds << " MB/s)\n"
              << "signature:    " << all.games << " games, " << all.players
              << " players (tcec)\n";
  } else if (useTcec) {
    std::cout << "tcec:         skipped, no real files in " << tcec << "\n";
  } else {
    std::cout << "tcec:         left out (--no-tcec)\n";
  }
  std::cout << "peak RSS:    " << PeakMemory() << "\n";

  if (generated && !keep) std::filesystem::remove(file);
  return status;
}
