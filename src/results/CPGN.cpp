#include "results/CPGN.h"

#include <cstring>
#include <ostream>

#include "results/CPGNLex.h"
#include "results/CSTR.h"

const char* const CPGN::tszTag[] = {"Event", "Site",  "Date",   "Round",
                                    "White", "Black", "Result", "SetUp",
                                    "FEN",   nullptr};

const char* const CPGN::tszResult[] = {"0-1", "1/2-1/2", "1-0", "*", nullptr};

namespace {
// The first letters are compared first: most tags of real files are not in
// the tables, and this is done for every tag of every game.
int IndexIn(const char* const* table, const char* text) {
  for (int i = 0; table[i] != nullptr; i++)
    if (table[i][0] == text[0] && std::strcmp(table[i], text) == 0) return i;
  return -1;
}

// Stores the value of one roster tag; returns false for other tags.
bool StoreRosterTag(CSTR& str, int tag, const char* value) {
  switch (tag) {
    case CPGN::TAG_Event: str.SetEvent(value); return true;
    case CPGN::TAG_Site: str.SetSite(value); return true;
    case CPGN::TAG_Date: str.SetDate(CDate(value)); return true;
    case CPGN::TAG_Round: str.SetRound(value); return true;
    case CPGN::TAG_White: str.SetWhite(value); return true;
    case CPGN::TAG_Black: str.SetBlack(value); return true;
    case CPGN::TAG_Result: {
      int result = CPGN::FindResult(value);
      if (result >= 0) str.SetResult(result);
      return true;
    }
    default: return false;
  }
}
}  // namespace

int CPGN::FindTag(const char* name) { return IndexIn(tszTag, name); }

int CPGN::FindResult(const char* text) { return IndexIn(tszResult, text); }

bool CPGN::StartsNextRecord(const CSTR& str, int tag) {
  return (tag == TAG_Event || tag == TAG_White || tag == TAG_Black ||
          tag == TAG_Result) &&
         str.Holds(tag);
}

bool CPGN::ReadSTR(CSTR& str, CPGNLex& lex) {
  str.Reset();
  if (!lex.WaitForToken(CPGNLex::TOK_OpenBracket)) return false;
  int rosterTags = 0;
  do {
    if (!lex.WaitForToken(CPGNLex::TOK_Symbol)) break;
    int tag = FindTag(lex.TokenString());
    // A second Event (or White, Black, Result) is the next game's: a record
    // of tags only (a forfeit, say) ends here.
    if (StartsNextRecord(str, tag)) {
      lex.PushBack(CPGNLex::TOK_OpenBracket);
      break;
    }
    if (!lex.WaitForToken(CPGNLex::TOK_CloseBracket)) break;
    // The value is the last string (or symbol, or comment) before the "]".
    if (StoreRosterTag(str, tag, lex.TokenString())) {
      str.Hold(tag);
      rosterTags++;
    }
  } while (lex.ReadNextToken() == CPGNLex::TOK_OpenBracket &&
           rosterTags < RosterTags);
  return true;
}

void CPGN::WriteTag(int tag, const char* value, std::ostream& out) {
  out << '[' << tszTag[tag] << ' ';
  WriteString(value, out);
  out << "]\n";
}

// A backslash goes before every backslash and quote, and before every line
// break: the reader takes a CR LF pair as one LF, and an escaped line break
// is never part of such a pair, so every name reads back as written.
void WriteString(const char* text, std::ostream& out) {
  out << '"';
  for (const char* run = text;;) {
    std::size_t length = std::strcspn(run, "\\\"\r\n");
    out.write(run, std::streamsize(length));
    if (run[length] == 0) break;
    out << '\\' << run[length];
    run += length + 1;
  }
  out << '"';
}
