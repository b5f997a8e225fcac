// Speed of readpgn on a big PGN file, against `wc -l` of the same file, and
// of readpgn on its zstd copy, against `zstd -dc` of that copy.
//
//   bench_pgn [--size MB] [--copies N] [--file PATH] [--tcec DIR] [--no-tcec]
//             [--runs N] [--keep] [--generate-only]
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
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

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

// The readpgn command of a fresh result-set interface on each file.
Loaded TimeReadpgn(const std::vector<std::string>& paths, int runs) {
  Loaded best{1e30, 0, 0};
  for (int i = 0; i < runs; i++) {
    CResultSet rs;
    std::vector<std::string> names;
    CResultSetCUI cui(rs, names);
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

}  // namespace

int main(int argc, char** argv) {
  uint64_t megabytes = 1024;
  int copies = 0;
  std::string file, tcec = DefaultTcecDir();
  bool keep = false, generateOnly = false, useTcec = true;
  int runs = 3;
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
    else {
      std::cerr << "usage: bench_pgn [--size MB] [--copies N] [--file PATH] "
                   "[--tcec DIR] "
                   "[--no-tcec] [--runs N] [--keep] [--generate-only]\n";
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
  if (HaveTool("zstd")) {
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
  } else {
    std::cout << ".zst:         skipped, no zstd tool\n";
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
