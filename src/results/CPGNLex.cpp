#include "results/CPGNLex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

namespace {
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

constexpr bool IsLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters that continue a symbol once a letter has started it.
constexpr bool IsSymbolCharSlow(int c) {
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '=' || c == ':' ||
         c == '-' || c == '+' || c == '#';
}

struct CSymbolTable {
  bool tIsSymbol[256];
  constexpr CSymbolTable() : tIsSymbol() {
    for (int c = 0; c < 256; c++) tIsSymbol[c] = IsSymbolCharSlow(c);
  }
};
constexpr CSymbolTable symbolTable;

bool IsSymbolChar(unsigned char c) { return symbolTable.tIsSymbol[c]; }
}  // namespace

std::size_t CStreamInput::Read(char* buffer, std::size_t room) {
  Stream.read(buffer, std::streamsize(room));
  return std::size_t(Stream.gcount());
}

CPGNLex::CPGNLex(std::istream& in) : CPGNLex(std::make_unique<CStreamInput>(in)) {}

CPGNLex::CPGNLex(std::unique_ptr<CStreamInput> streamInput) : CPGNLex(*streamInput) {
  pStreamInput = std::move(streamInput);
}

CPGNLex::CPGNLex(CPGNInput& input)
    : pInput(&input),
      Char('\n'),
      Token(TOK_None),
      Value(0),
      PendingToken(TOK_None),
      pBuffer(new char[KeptBehind + BlockSize]),
      pNext(pBuffer.get()),
      pEnd(pBuffer.get()),
      fInputEnded(false),
      ReadsPastEnd(0) {
  szToken[0] = 0;
}

// Moves the unread bytes (and the last bytes read, for PrintContext) to the
// front of the buffer and reads the next block behind them. Returns false
// when the input gave nothing more.
bool CPGNLex::Refill() {
  if (fInputEnded || pInput == nullptr) return false;
  char* base = pBuffer.get();
  std::size_t unread = std::size_t(pEnd - pNext);
  std::size_t behind = std::min(std::size_t(KeptBehind), std::size_t(pNext - base));
  std::memmove(base, pNext - behind, behind + unread);
  pNext = base + behind;
  pEnd = pNext + unread;
  std::size_t room = std::size_t(KeptBehind + BlockSize) - (behind + unread);
  std::size_t got = pInput->Read(pEnd, room);
  pEnd += got;
  if (got == 0) fInputEnded = true;
  return got > 0;
}

// The rare cases of NextChar: an empty buffer, the end of input and a
// carriage return, which needs a look at the byte after it.
int CPGNLex::NextCharSlow() {
  if (pNext == pEnd && !Refill()) {
    Char = -1;
    if (ReadsPastEnd < ContextSize) ReadsPastEnd++;
    return Char;
  }
  if (*pNext == '\r') {
    if (pNext + 1 == pEnd) Refill();
    if (pNext + 1 < pEnd && pNext[1] == '\n') pNext++;
  }
  Char = static_cast<unsigned char>(*pNext++);
  return Char;
}

int CPGNLex::ReadNextToken() {
  if (PendingToken != TOK_None) {
    Token = PendingToken;
    PendingToken = TOK_None;
    return Token;
  }
  Token = ReadNextTokenKind();
  return Token;
}

bool CPGNLex::WaitForToken(int kind) {
  if (Token == kind) return true;
  for (;;) {
    int token = ReadNextToken();
    if (token == kind) return true;
    if (token == TOK_EOF) return false;
  }
}

int CPGNLex::ReadNextTokenKind() {
  for (;;) {
    switch (Char) {
      case -1:
        return TOK_EOF;
      case ' ':
      case '\t':
        NextChar();
        break;
      case '\n':
        // "%" as the first character of a line makes it an escape line.
        if (NextChar() == '%') SkipRestOfLine();
        break;
      case ';':
        SkipRestOfLine();
        break;
      case '"':
        return ReadString();
      case '{':
        return ReadComment();
      case '[':
        NextChar();
        return TOK_OpenBracket;
      case ']':
        NextChar();
        return TOK_CloseBracket;
      case '(':
        NextChar();
        return TOK_OpenParenthesis;
      case ')':
        NextChar();
        return TOK_CloseParenthesis;
      case '<':
        NextChar();
        return TOK_OpenAngle;
      case '>':
        NextChar();
        return TOK_CloseAngle;
      case '.':
        NextChar();
        return TOK_Period;
      case '*':
        NextChar();
        Value = 3;
        return TOK_GameTermination;
      case '!':
        return ReadNAG(1, 3, 5);
      case '?':
        return ReadNAG(2, 4, 6);
      case '$':
        // The digits after it come as the next token, an integer.
        Value = -1;
        NextChar();
        return TOK_NAG;
      default:
        if (IsDigit(Char)) return ReadNumberOrResult();
        if (IsLetter(Char)) {
          ReadSymbol();
          return TOK_Symbol;
        }
        NextChar();  // any other character is skipped
        break;
    }
  }
}

// Skips the characters up to and including the next newline, then reads
// the first character of the following line (which is not tested for "%").
void CPGNLex::SkipRestOfLine() {
  for (;;) {
    if (pNext == pEnd && !Refill()) break;
    char* newline =
        static_cast<char*>(std::memchr(pNext, '\n', std::size_t(pEnd - pNext)));
    if (newline != nullptr) {
      pNext = newline + 1;
      break;
    }
    pNext = pEnd;
  }
  NextChar();
}

// The string's closing quote is the first double quote not escaped by a
// backslash; a backslash stores the character after it, whatever it is.
int CPGNLex::ReadString() {
  std::size_t length = 0;
  for (;;) {
    int c = NextChar();
    if (c == '"') break;
    if (c == '\\') c = NextChar();
    if (c == -1) return EndInsideToken(length);
    if (length < MaxTokenLength) szToken[length++] = char(c);
  }
  szToken[length] = 0;
  NextChar();
  return TOK_String;
}

// A brace comment runs to the next "}"; newlines become blanks. The brace
// is found with memchr, each byte of the buffer searched once, and the text
// before it is copied in runs that end at carriage returns.
int CPGNLex::ReadComment() {
  std::size_t length = 0;
  char* close = nullptr;   // the closing brace, once found
  char* searched = pNext;  // [pNext, searched) holds no closing brace
  for (;;) {
    if (pNext == pEnd) {
      if (!Refill()) return EndInsideToken(length);
      searched = pNext;
    }
    if (close == nullptr) {
      close = static_cast<char*>(std::memchr(searched, '}', std::size_t(pEnd - searched)));
      searched = pEnd;
    }
    char* runEnd = close != nullptr ? close : pEnd;
    length = StoreCommentRun(runEnd, length);
    if (pNext < runEnd) {
      // Stopped at a carriage return: NextChar decides whether it is the
      // first half of a line end. If it was the buffer's last byte, NextChar
      // refilled the buffer (and no brace had been found).
      bool lastInBuffer = pNext + 1 == pEnd;
      int c = NextChar();
      if (lastInBuffer) searched = pNext;
      if (length < MaxTokenLength) szToken[length++] = c == '\n' ? ' ' : char(c);
      continue;
    }
    if (close != nullptr) {
      szToken[length] = 0;
      pNext = close + 1;
      NextChar();
      return TOK_Comment;
    }
  }
}

// Stores the comment text in [pNext, runEnd) up to the length limit and
// advances pNext past it, or only up to the first carriage return among
// the characters still to be stored. Characters beyond the limit are
// skipped whatever they are.
std::size_t CPGNLex::StoreCommentRun(const char* runEnd, std::size_t length) {
  std::size_t room = MaxTokenLength - length;
  std::size_t count = std::min(room, std::size_t(runEnd - pNext));
  const char* cr = static_cast<const char*>(std::memchr(pNext, '\r', count));
  if (cr != nullptr) count = std::size_t(cr - pNext);
  char* out = szToken + length;
  std::memcpy(out, pNext, count);
  for (char* end = out + count;
       (out = static_cast<char*>(std::memchr(out, '\n', std::size_t(end - out)))) != nullptr;)
    *out++ = ' ';
  length += count;
  pNext += count;
  if (cr == nullptr && length == MaxTokenLength) pNext = const_cast<char*>(runEnd);
  return length;
}

// The input ended inside a string or a comment: the token is lost.
int CPGNLex::EndInsideToken(std::size_t length) {
  szToken[length] = 0;
  Char = -1;
  return TOK_EOF;
}

// The symbol's characters are taken straight from the buffer; the first
// character after it (a carriage return included) goes through NextChar.
void CPGNLex::ReadSymbol() {
  std::size_t length = 0;
  szToken[length++] = char(Char);
  do {
    char* p = pNext;
    for (; p < pEnd && IsSymbolChar(static_cast<unsigned char>(*p)); p++)
      if (length < MaxTokenLength) szToken[length++] = *p;
    pNext = p;
  } while (pNext == pEnd && Refill());
  szToken[length] = 0;
  NextChar();
}

// A digit starts an integer or a result marker; a marker is recognised by
// its first two characters and the rest of it is skipped unread.
int CPGNLex::ReadNumberOrResult() {
  int first = Char;
  int second = NextChar();
  int skip = -1;
  if (first == '1' && second == '-') {
    Value = 2;
    skip = 2;
  } else if (first == '1' && second == '/') {
    Value = 1;
    skip = 6;
  } else if (first == '0' && second == '-') {
    Value = 0;
    skip = 2;
  }
  if (skip >= 0) {
    while (--skip >= 0) NextChar();
    return TOK_GameTermination;
  }
  uint32_t number = uint32_t(first - '0');  // wraps on overflow, unchecked
  for (; IsDigit(Char); NextChar()) number = 10 * number + uint32_t(Char - '0');
  Value = int32_t(number);
  return TOK_Integer;
}

// "!" or "?" alone, doubled, or followed by the other one.
int CPGNLex::ReadNAG(int plain, int doubled, int mixed) {
  int first = Char;
  int other = first == '!' ? '?' : '!';
  Value = plain;
  NextChar();
  if (Char == first) {
    Value = doubled;
    NextChar();
  } else if (Char == other) {
    Value = mixed;
    NextChar();
  }
  return TOK_NAG;
}

void CPGNLex::PrintContext(std::ostream& out) const {
  char recent[ContextSize];
  int pastEnd = std::min(ReadsPastEnd, int(ContextSize));
  int wanted = ContextSize - pastEnd;
  int count = 0;
  const char* p = pNext;
  while (count < wanted && p > pBuffer.get()) {
    --p;
    // The carriage return of a CR LF pair was never a character of its own.
    if (*p == '\r' && p + 1 < pEnd && p[1] == '\n') continue;
    recent[count++] = *p;
  }
  while (count > 0) out.put(recent[--count]);
  for (int i = 0; i < pastEnd; i++) out.put(char(255));
}
