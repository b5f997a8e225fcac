#include "results/EloDataFromFile.h"

#include <cstdio>
#include <ostream>

#include "base/CommandAbort.h"
#include "base/Interrupt.h"
#include "results/CPGN.h"
#include "results/CPGNLex.h"
#include "results/CPlayerIndex.h"
#include "results/CResultSet.h"
#include "results/CSTR.h"

namespace {
// Skips the movetext: it ends after the token that follows a result marker,
// at the end of input, or at a "[" that does not directly follow a "]"
// (that "[" is left as the current token, starting the next game). A "["
// directly after a "]" stays in the movetext unless the tag name after it
// starts the next record (a game that follows one of tags only). Only
// those tokens matter: the others between them are skipped in one go.
void SkipMovetext(CPGNLex& lex, const CSTR& str) {
  int prev = lex.GetToken();
  if (prev == CPGNLex::TOK_EOF) return;
  for (;;) {
    if (prev == CPGNLex::TOK_GameTermination) {
      lex.SkipToken();
      return;
    }
    int token;
    if (prev == CPGNLex::TOK_OpenBracket) {
      token = lex.ReadNextToken();  // a tag name's text may be needed
      if (token == CPGNLex::TOK_Symbol &&
          CPGN::StartsNextRecord(str, CPGN::FindTag(lex.TokenString()))) {
        lex.PushBack(CPGNLex::TOK_OpenBracket);
        return;
      }
      if (!CPGNLex::IsMarker(token)) {
        prev = token;
        continue;
      }
    } else {
      bool othersBefore;
      token = lex.SkipToMarker(othersBefore);
      if (othersBefore) prev = CPGNLex::TOK_Symbol;  // any token but a marker
    }
    if (token == CPGNLex::TOK_EOF) return;
    if (token == CPGNLex::TOK_OpenBracket && prev != CPGNLex::TOK_None &&
        prev != CPGNLex::TOK_CloseBracket)
      return;
    prev = token;
  }
}

// One line, written in a single piece: standard error is unbuffered.
// Returns its length.
int WriteProgress(std::ostream& progress, unsigned loaded,
                  unsigned long ignored, char end) {
  char line[128];
  int length =
      std::snprintf(line, sizeof line,
                    "%u game(s) loaded, %lu game(s) with unknown result "
                    "ignored.%c",
                    loaded, ignored, end);
  progress.write(line, length);
  progress.flush();
  return length;
}

// Blanks over a progress line of that length (its '\r' included), back at
// its start; nothing is allocated, as this may follow a failed allocation.
void EraseProgress(std::ostream& progress, int length) {
  if (length == 0) return;
  for (int i = 1; i < length; i++) progress.put(' ');
  progress.put('\r');
  progress.flush();
}
}  // namespace

void EloDataFromFile(CPGNLex& lex, CResultSet& rs,
                     std::vector<std::string>& names, std::ostream& progress,
                     const std::function<void()>& beforeSummary) {
  EloDataFromFile(lex, rs, names, progress, progress, beforeSummary);
}

void EloDataFromFile(CPGNLex& lex, CResultSet& rs,
                     std::vector<std::string>& names, std::ostream& progress,
                     std::ostream& summary,
                     const std::function<void()>& beforeSummary) {
  CPlayerIndex index;
  EloDataFromFile(lex, rs, index, names, progress, summary, beforeSummary);
}

void EloDataFromFile(CPGNLex& lex, CResultSet& rs, CPlayerIndex& index,
                     std::vector<std::string>& names, std::ostream& progress,
                     std::ostream& summary,
                     const std::function<void()>& beforeSummary) {
  unsigned long ignored = 0;
  CSTR str;
  int progressLength = 0;  // of the last progress line
  try {
    while (CPGN::ReadSTR(str, lex)) {
      CheckInterrupt();
      SkipMovetext(lex, str);
      int result = str.GetResult();
      if (result >= 0 && result <= 2) {
        unsigned white = index.Find(str.GetWhite(), names);
        unsigned black = index.Find(str.GetBlack(), names);
        rs.Append(white, black, unsigned(result),
                  CResultSet::RoundKey(str.GetRound()));
      } else {
        ignored++;
      }
      if (rs.GetGames() % 1000 == 0)
        progressLength = WriteProgress(progress, rs.GetGames(), ignored, '\r');
    }
  } catch (...) {
    // Aborted (out of memory, interrupted): the count shown no longer
    // holds, and the report of the abort starts on a clean line.
    EraseProgress(progress, progressLength);
    throw;
  }
  if (beforeSummary) beforeSummary();
  WriteProgress(summary, rs.GetGames(), ignored, '\n');
}

// Only the calling thread may act on an interruption (CheckInterrupt): the
// reading merely stops, and the loading throws for it.
void ReadPGNGames(CPGNLex& lex, CPGNGames& games) {
  try {
    CPlayerIndex index;
    CSTR str;
    while (CPGN::ReadSTR(str, lex)) {
      if (InterruptPending()) {
        games.fInterrupted = true;
        return;
      }
      SkipMovetext(lex, str);
      const int result = str.GetResult();
      if (result >= 0 && result <= 2) {
        games.vWhite.push_back(index.Find(str.GetWhite(), games.vName));
        games.vBlack.push_back(index.Find(str.GetBlack(), games.vName));
        games.vResult.push_back((unsigned char)result);
        games.vRound.push_back(CResultSet::RoundKey(str.GetRound()));
      } else {
        games.vWhite.push_back(0);
        games.vBlack.push_back(0);
        games.vResult.push_back(CPGNGames::Ignored);
        games.vRound.push_back(CResultSet::NoRound);
      }
    }
  } catch (...) {
    games.Failure = std::current_exception();
  }
}

// The names of the games are found in their order of first appearance,
// which gives new names the numbers that reading them game by game gives.
void LoadPGNGames(const CPGNGames& games, CResultSet& rs, CPlayerIndex& index,
                  std::vector<std::string>& names, std::ostream& progress,
                  std::ostream& summary,
                  const std::function<void()>& beforeSummary) {
  unsigned long ignored = 0;
  int progressLength = 0;  // of the last progress line
  try {
    std::vector<uint32_t> number(games.vName.size());
    for (std::size_t i = 0; i < games.vName.size(); i++)
      number[i] = index.Find(games.vName[i], names);
    for (std::size_t k = 0; k < games.vResult.size(); k++) {
      CheckInterrupt();
      const unsigned result = games.vResult[k];
      if (result == CPGNGames::Ignored)
        ignored++;
      else
        rs.Append(number[games.vWhite[k]], number[games.vBlack[k]], result,
                  games.vRound[k]);
      if (rs.GetGames() % 1000 == 0)
        progressLength = WriteProgress(progress, rs.GetGames(), ignored, '\r');
    }
    if (games.Failure) std::rethrow_exception(games.Failure);
    if (games.fInterrupted) {
      CheckInterrupt();
      throw CCommandAbort("interrupted");
    }
  } catch (...) {
    EraseProgress(progress, progressLength);
    throw;
  }
  if (beforeSummary) beforeSummary();
  WriteProgress(summary, rs.GetGames(), ignored, '\n');
}
