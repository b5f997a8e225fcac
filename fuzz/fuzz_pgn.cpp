// Fuzz target of the PGN reader: the bytes are a PGN file. They are
// tokenized to the end (with the error context printed at every token), then
// loaded into a result set as readpgn loads a file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "NullStream.h"
#include "results/CPGNLex.h"
#include "results/CResultSet.h"
#include "results/EloDataFromFile.h"

namespace {

void Tokenize(const std::string& text, std::ostream& out) {
  std::istringstream in(text);
  CPGNLex lex(in);
  while (lex.ReadNextToken() != CPGNLex::TOK_EOF) {
    out << lex.TokenString() << lex.TokenValue();
    lex.PrintContext(out);
  }
}

void Load(const std::string& text, std::ostream& out) {
  std::istringstream in(text);
  CPGNLex lex(in);
  CResultSet rs;
  std::vector<std::string> names;
  EloDataFromFile(lex, rs, names, out);
  // Every game names two loaded players.
  for (unsigned g = 0; g < rs.GetGames(); g++)
    if (rs.GetWhite(g) >= names.size() || rs.GetBlack(g) >= names.size())
      __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CNullStream out;
  Tokenize(text, out);
  Load(text, out);
  return 0;
}
