// Tokenizer of PGN text: strings, integers, symbols, brackets, periods,
// result markers, annotation glyphs and brace comments. Blanks, line
// comments (";") and escape lines ("%" right after a newline) are skipped.
//
// The input is read in large blocks into a buffer of the tokenizer's own
// and tokenized from there, so a character costs no virtual call and no
// allocation. A carriage return directly followed by a line feed reads as
// the line feed alone; a lone carriage return is an ordinary character.
#ifndef ELORATE_CPGNLEX_H
#define ELORATE_CPGNLEX_H

#include <cstddef>
#include <iosfwd>
#include <memory>

#include "results/CPGNInput.h"

class CPGNLex {
 public:
  enum {
    TOK_None,
    TOK_EOF,
    TOK_String,
    TOK_Integer,
    TOK_Period,
    TOK_GameTermination,
    TOK_OpenBracket,
    TOK_CloseBracket,
    TOK_OpenParenthesis,
    TOK_CloseParenthesis,
    TOK_OpenAngle,
    TOK_CloseAngle,
    TOK_NAG,
    TOK_Symbol,
    TOK_Comment
  };
  enum { MaxTokenLength = 1023, ContextSize = 40 };
  // Bytes read from the input at a time, and bytes already read that are
  // kept in front of them for PrintContext. Blocks are read to page-aligned
  // places in a buffer of a size that stays in the processor's cache: both
  // make the system's copy of a file's data much faster.
  enum { BlockSize = 1 << 18, KeptBehind = 128, Front = 4096, Padding = 64 };

  explicit CPGNLex(std::istream& in);
  // Reads from the given source, which must outlive the tokenizer.
  explicit CPGNLex(CPGNInput& input);
  CPGNLex(const CPGNLex&) = delete;
  CPGNLex& operator=(const CPGNLex&) = delete;
  // Reads another source from its start, as a new tokenizer would, in the
  // buffer it has (many small files then cost no new buffer each).
  void Restart(CPGNInput& input);

  // Reads one character into Char (0 to 255, or -1 at end of input).
  int NextChar() {
    if (pNext < pEnd && *pNext != '\r') {
      Char = static_cast<unsigned char>(*pNext++);
      return Char;
    }
    return NextCharSlow();
  }
  // Reads the next token and returns its kind.
  int ReadNextToken() {
    if (PendingToken != TOK_None) {
      Token = PendingToken;
      PendingToken = TOK_None;
      return Token;
    }
    Token = ReadNextTokenKind();
    return Token;
  }
  // The same, for a reader that skips over tokens: the text of a string or
  // comment is not stored (TokenString keeps an earlier text), which saves
  // copying the long comments of engine games.
  int SkipToken() {
    fKeepText = false;
    int token = ReadNextToken();
    fKeepText = true;
    return token;
  }
  // Makes `kind`, a token that carries no text or value (such as "["), the
  // current token and keeps the current one for the next ReadNextToken.
  // Lets a reader that has looked one token ahead give that token back.
  void PushBack(int kind) {
    PendingToken = Token;
    Token = kind;
  }
  // Reads tokens, keeping no text, until one of those that can end a
  // movetext: "[", "]", a result marker or the end of input. Returns it
  // (it is the current token) and tells whether other tokens came before
  // it. Symbols, integers, periods and comments, which make up most of a
  // game, are read without going through ReadNextToken one by one.
  int SkipToMarker(bool& othersBefore);
  static bool IsMarker(int token) {
    return token == TOK_EOF || token == TOK_OpenBracket ||
           token == TOK_CloseBracket || token == TOK_GameTermination;
  }
  // Reads tokens until one of the given kind is current (true) or the
  // input ends first (false). Does nothing if the current token fits.
  bool WaitForToken(int kind);

  int GetToken() const { return Token; }
  const char* TokenString() const { return szToken; }
  int TokenValue() const { return Value; }
  // Writes the last 40 characters read, oldest first; each read past the
  // end of input shows as the byte 255.
  void PrintContext(std::ostream& out) const;

 private:
  std::unique_ptr<CStreamInput> pStreamInput;  // set when built over a stream
  CPGNInput* pInput;
  int Char;
  int Token;
  int Value;
  int PendingToken;  // given back by PushBack, TOK_None when there is none
  bool fKeepText;    // false while SkipToken reads
  char szToken[MaxTokenLength + 1];

  // Block buffer: [pKept, pNext) has been read (its tail is kept across
  // refills for PrintContext), [pNext, pEnd) is still to be read. A block
  // is read to pBlock, Front bytes into the aligned buffer.
  std::unique_ptr<char[]> pStorage;
  char* pBlock;
  char* pKept;
  char* pNext;
  char* pEnd;
  bool fInputEnded;
  int ReadsPastEnd;

  explicit CPGNLex(std::unique_ptr<CStreamInput> streamInput);
  int NextCharSlow();
  bool Refill();
  int ReadNextTokenKind();
  void SkipBlanks();
  void SkipRestOfLine();
  int ReadString();
  int SkipString();
  int ReadComment();
  int SkipComment();
  std::size_t StoreCommentRun(const char* runEnd, std::size_t length);
  int EndInsideToken(std::size_t length);
  void ReadSymbol();
  void SkipSymbol();
  void SkipInBlock(bool& othersBefore);
  int ReadNumberOrResult();
  int ReadNAG(int plain, int doubled, int mixed);
};

#endif
