// PGN tag and result tables, reading a game's tag section, writing tags.
#ifndef ELORATE_CPGN_H
#define ELORATE_CPGN_H

#include <iosfwd>

class CPGNLex;
class CSTR;

class CPGN {
 public:
  enum {
    TAG_Event,
    TAG_Site,
    TAG_Date,
    TAG_Round,
    TAG_White,
    TAG_Black,
    TAG_Result,
    TAG_SetUp,
    TAG_FEN,
    TAG_Count
  };
  enum { RosterTags = 7 };

  // Tag names by tag number, null-terminated.
  static const char* const tszTag[];
  // Result texts by result code (3 = unknown).
  static const char* const tszResult[];

  // Tag number of a tag name, or -1 for a tag not in tszTag.
  static int FindTag(const char* name);
  // Result code of a Result tag value, or -1 for an unknown text.
  static int FindResult(const char* text);

  // Whether a tag plainly begins a new game for a record that has read
  // tags: it is Event, White, Black or Result and the record holds it.
  static bool StartsNextRecord(const CSTR& str, int tag);

  // Reads the tag section of the next game into the record. Returns false
  // when the input ended before a "[" that could start one. The tag
  // section ends at the first token that is not "[", or once seven roster
  // tags are stored; that token is left as the lexer's current token. It
  // also ends at a tag that starts the next record: the "[" is given back
  // to the lexer, so that the tag is read again by the next call.
  static bool ReadSTR(CSTR& str, CPGNLex& lex);

  // Writes [Name "value"] and a newline.
  static void WriteTag(int tag, const char* value, std::ostream& out);
};

// Writes text as a PGN string: quoted, with a backslash before every
// backslash and double quote.
void WriteString(const char* text, std::ostream& out);

#endif
