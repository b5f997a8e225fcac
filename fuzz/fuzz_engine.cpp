// Fuzz target of the command engine: the bytes are a script, run by the
// program's root interface (CResultSetCUI) as if typed, output discarded.
//
// The script is bounded before it runs, so that every run is short and
// touches nothing outside a scratch folder:
//   - at most MaxLines lines of at most MaxLineLength characters; control
//     characters become blanks;
//   - only the commands listed in tszAllowed run; a line starting with any
//     other word is dropped. Left out, until they are bounded:
//       !            runs a system command;
//       myself       repeats the script over itself, which grows
//                    exponentially with nested repeats;
//       gen          generates as many games as asked;
//       jointdist    enumerates every assignment of ratings, exponential in
//                    the number of players;
//       simulate, simulations, rounds
//                    the cost is simulations x rounds x players^2 games, and
//                    the default count of simulations is large;
//   - every number has at most three digits and no exponent, so that a
//     resolution, a prior or a player number stays small;
//   - input redirections ("<") are dropped: a script that reads a script
//     that reads itself repeats without end. Output redirections write
//     into the scratch folder: a line naming an absolute path, a home
//     folder or ".." is dropped.
// Each run starts in an empty scratch folder (made once under the system's
// temporary folder, removed at exit) that holds one small PGN file,
// three.pgn.
#include <unistd.h>

#include <cctype>
#include <cstddef>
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

#include "NullStream.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

namespace {

const size_t MaxLines = 64;
const size_t MaxLineLength = 256;
const size_t MaxDigits = 3;

const char* const tszAllowed[] = {
    // universal
    "?", "x", "p", "child", "children", "echo", "prompt",
    // game store
    "players", "names", "results", "pgn", "reset", "addplayer", "addresult",
    "removeresult", "removeplayer", "removerare", "pack", "readpgn", "connect",
    "elo",
    // ratings
    "ratings", "details", "offset", "scale", "minelo", "maxelo", "advantage",
    "drawelo", "prior", "resolution", "confidence", "likelihood", "prediction",
    "plotres", "plotdraw", "mm", "elostat", "exactdist", "variance",
    "covariance", "los", "advdist", "drawdist", "pairstats", "report",
    // prediction
    "stddev", "lossscore", "drawscore", "winscore", "multiplier",
    // distribution
    "lower", "upper", "mostlikely", "write", nullptr};

const char ThreeGames[] =
    "[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n1. e4 e5 1-0\n\n"
    "[White \"B\"]\n[Black \"C\"]\n[Result \"1/2-1/2\"]\n\n1. d4 1/2-1/2\n\n"
    "[White \"C\"]\n[Black \"A\"]\n[Result \"0-1\"]\n\n1. c4 0-1\n";

std::string ScratchFolder;
CNullBuffer Discarded;

bool IsSeparator(char c) {
  return c == ' ' || c == '<' || c == '>' || c == ';';
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line + " ") {
    if (IsSeparator(c)) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool Allowed(const std::string& line) {
  if (line.find_first_of("<!") != std::string::npos) return false;
  if (line.find("..") != std::string::npos) return false;
  const std::vector<std::string> words = Words(line);
  for (const std::string& w : words)
    if (w[0] == '/' || w[0] == '~') return false;
  if (words.empty() || line.find_first_not_of(' ') == line.find(';'))
    return true;  // a blank line or a comment
  for (int i = 0; tszAllowed[i] != nullptr; i++)
    if (words[0] == tszAllowed[i]) return true;
  return false;
}

// Long digit runs cut to MaxDigits; an exponent letter after a digit or a
// point goes.
std::string SmallNumbers(const std::string& line) {
  std::string result;
  size_t digits = 0;
  for (char c : line) {
    const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
    digits = digit ? digits + 1 : 0;
    if (digit && digits > MaxDigits) continue;
    if ((c == 'e' || c == 'E') && !result.empty() &&
        (std::isdigit(static_cast<unsigned char>(result.back())) ||
         result.back() == '.'))
      continue;
    result += c;
  }
  return result;
}

std::string BoundedScript(const uint8_t* data, size_t size) {
  std::string script, line;
  size_t lines = 0;
  auto endLine = [&] {
    if (lines < MaxLines && Allowed(line)) {
      script += SmallNumbers(line) + "\n";
      lines++;
    }
    line.clear();
  };
  for (size_t i = 0; i < size; i++) {
    const char c = char(data[i]);
    if (c == '\n')
      endLine();
    else if (line.size() < MaxLineLength)
      line += std::iscntrl(static_cast<unsigned char>(c)) ? ' ' : c;
  }
  endLine();
  return script;
}

// Empties the scratch folder and puts the PGN file back.
void ResetScratchFolder() {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(ScratchFolder, error))
    std::filesystem::remove_all(entry.path(), error);
  std::ofstream(ScratchFolder + "/three.pgn") << ThreeGames;
}

void RemoveScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(ScratchFolder, error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "elorate_fuzz_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("fuzz_engine: scratch folder");
    std::exit(1);
  }
  ScratchFolder = pattern;
  std::atexit(RemoveScratchFolder);
  // Commands that write to the program's own streams (progress lines, the
  // default output of ">") write into nothing as well.
  std::cout.rdbuf(&Discarded);
  std::cerr.rdbuf(&Discarded);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetScratchFolder();
  std::istringstream in(BoundedScript(data, size));
  CNullStream out;
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI cui(rs, names, nullptr, CConsoleUI::Modal);
  cui.MainLoop(in, out);
  return 0;
}
