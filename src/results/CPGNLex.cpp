#include "results/CPGNLex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

constexpr bool IsLetter(int c) {
  return unsigned((c | 0x20) - 'a') < 26u;  // false for -1 too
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

#if defined(__GNUC__)
#define ELORATE_INLINE inline __attribute__((always_inline))
#else
#define ELORATE_INLINE inline
#endif

#ifdef __SSE2__
// How many of the 16 bytes at p, from the first, are symbol characters.
ELORATE_INLINE unsigned SymbolRun16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Bytes of 128 and more are negative here, below every range.
  const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i letter =
      _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                    _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
  // Digits and ":" are one range.
  const __m128i digit =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                    _mm_cmplt_epi8(v, _mm_set1_epi8(':' + 1)));
  __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                               _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
  other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('#')));
  const unsigned mask = unsigned(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
  return unsigned(__builtin_ctz(~mask));  // bit 16 of ~mask is set
}

// The first "}" in [p, end), or null. The bytes loaded at a time may reach
// into the padding after the block; comments are long enough for 64 bytes
// to be searched in one step, then 16.
ELORATE_INLINE const char* FindCloseBrace(const char* p, const char* end) {
  const __m128i brace = _mm_set1_epi8('}');
  auto matches = [&brace](const char* at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                          brace);
  };
  for (; end - p >= 64; p += 64) {
    __m128i any = _mm_or_si128(_mm_or_si128(matches(p), matches(p + 16)),
                               _mm_or_si128(matches(p + 32), matches(p + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; p < end; p += 16) {
    unsigned mask = unsigned(_mm_movemask_epi8(matches(p)));
    if (mask != 0) {
      const char* found = p + __builtin_ctz(mask);
      return found < end ? found : nullptr;
    }
  }
  return nullptr;
}
#else
const char* FindCloseBrace(const char* p, const char* end) {
  return static_cast<const char*>(std::memchr(p, '}', std::size_t(end - p)));
}
#endif
}  // namespace

std::size_t CStreamInput::Read(char* buffer, std::size_t room) {
  Stream.read(buffer, std::streamsize(room));
  return std::size_t(Stream.gcount());
}

namespace {
// The place of the block in the buffer's storage: Front bytes from its
// start, on a page boundary.
char* AlignedBlock(char* storage) {
  std::uintptr_t address =
      reinterpret_cast<std::uintptr_t>(storage) + CPGNLex::Front;
  address = (address + CPGNLex::Front - 1) / CPGNLex::Front * CPGNLex::Front;
  return reinterpret_cast<char*>(address);
}
}  // namespace

CPGNLex::CPGNLex(std::istream& in)
    : CPGNLex(std::make_unique<CStreamInput>(in)) {}

CPGNLex::CPGNLex(std::unique_ptr<CStreamInput> streamInput)
    : CPGNLex(*streamInput) {
  pStreamInput = std::move(streamInput);
}

CPGNLex::CPGNLex(CPGNInput& input)
    : pInput(&input),
      Char('\n'),
      Token(TOK_None),
      Value(0),
      PendingToken(TOK_None),
      fKeepText(true),
      pStorage(new char[Front + BlockSize + Padding + Front]()),
      pBlock(AlignedBlock(pStorage.get())),
      pKept(pBlock),
      pNext(pBlock),
      pEnd(pBlock),
      fInputEnded(false),
      ReadsPastEnd(0) {
  szToken[0] = 0;
}

void CPGNLex::Restart(CPGNInput& input) {
  pStreamInput.reset();
  pInput = &input;
  Char = '\n';
  Token = TOK_None;
  Value = 0;
  PendingToken = TOK_None;
  fKeepText = true;
  szToken[0] = 0;
  pKept = pNext = pEnd = pBlock;
  fInputEnded = false;
  ReadsPastEnd = 0;
}

// Moves the unread bytes (and the last bytes read, for PrintContext) to
// just before the block and reads the next block. Returns false when the
// input gave nothing more.
bool CPGNLex::Refill() {
  if (fInputEnded || pInput == nullptr) return false;
  std::size_t unread = std::size_t(pEnd - pNext);
  std::size_t behind =
      std::min(std::size_t(KeptBehind), std::size_t(pNext - pKept));
  // The unread bytes are at most a few: a refill comes at the block's end.
  if (unread > std::size_t(Front - KeptBehind)) {
    std::memmove(pBlock - Front, pNext, unread);
    pKept = pNext = pBlock - Front;
    pEnd = pNext + unread;
    std::size_t got =
        pInput->Read(pEnd, std::size_t(BlockSize + Front) - unread);
    pEnd += got;
    if (got == 0) fInputEnded = true;
    return got > 0;
  }
  std::memmove(pBlock - behind - unread, pNext - behind, behind + unread);
  pKept = pBlock - behind - unread;
  pNext = pBlock - unread;
  std::size_t got = pInput->Read(pBlock, BlockSize);
  pEnd = pBlock + got;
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

bool CPGNLex::WaitForToken(int kind) {
  if (Token == kind) return true;
  for (;;) {
    int token = ReadNextToken();
    if (token == kind) return true;
    if (token == TOK_EOF) return false;
  }
}

int CPGNLex::SkipToMarker(bool& othersBefore) {
  othersBefore = false;
  for (;;) {
    if (PendingToken == TOK_None) {
      SkipInBlock(othersBefore);
      // One token the usual way: near the block's end, or one of the rarer
      // characters.
      int c = Char;
      if (IsLetter(c)) {
        SkipSymbol();
        othersBefore = true;
        continue;
      }
      if (c == '{') {
        if (SkipComment() == TOK_EOF) return Token = TOK_EOF;
        othersBefore = true;
        continue;
      }
      if (IsDigit(c)) {
        if (ReadNumberOrResult() == TOK_GameTermination)
          return Token = TOK_GameTermination;
        othersBefore = true;
        continue;
      }
    }
    int token = SkipToken();
    if (IsMarker(token)) return token;
    othersBefore = true;
  }
}

// The inner loop of SkipToMarker: passes over symbols, integers, periods,
// comments, blanks, line ends and escape lines with the position in a
// local variable while the block holds enough bytes for a short token. It
// stops (with Char and pNext up to date) at a character for the usual way:
// a result marker, a bracket, the end of input, any rarer character. Every
// token it passes over is read as ReadNextToken reads it.
void CPGNLex::SkipInBlock(bool& othersBefore) {
  enum { Margin = 64 };  // bytes of look-ahead that need no refill
  int c = Char;
  const char* p = pNext;
  auto sync = [&] {
    Char = c;
    pNext = const_cast<char*>(p);
  };
  auto reload = [&] {
    c = Char;
    p = pNext;
  };
  // The next character, as NextChar reads it: the slow way at the block's
  // end (which refills it) and at a carriage return.
  auto next = [&] {
    if (p < pEnd && *p != '\r') {
      c = static_cast<unsigned char>(*p++);
    } else {
      sync();
      NextCharSlow();
      reload();
    }
  };
  while (pEnd - p >= Margin) {
    if (IsLetter(c)) {
      othersBefore = true;
#ifdef __SSE2__
      for (unsigned run = 16; run == 16 && pEnd - p >= 16; p += run)
        run = SymbolRun16(p);
#endif
      while (p < pEnd && IsSymbolChar(static_cast<unsigned char>(*p))) p++;
      if (p == pEnd) {  // the symbol may go on in the next block
        sync();
        SkipSymbol();
        reload();
      } else {
        next();
      }
    } else if (c == ' ' || c == '\t') {
      next();
    } else if (c == '{') {
      othersBefore = true;
      const char* close = FindCloseBrace(p, pEnd);
      if (close == nullptr) break;  // the usual way reads it to its end
      p = close + 1;
      next();
    } else if (IsDigit(c)) {
      // A result marker is left to the usual way; an integer is passed over.
      if ((c == '1' && (*p == '-' || *p == '/')) || (c == '0' && *p == '-'))
        break;
      othersBefore = true;
      do next();
      while (IsDigit(c));
    } else if (c == '\n') {
      next();
      if (c == '%') {  // an escape line
        sync();
        SkipRestOfLine();
        reload();
      }
    } else if (c == '.') {
      othersBefore = true;
      next();
    } else {
      break;
    }
  }
  sync();
}

// The commonest characters of engine games (move letters, blanks, comments,
// move numbers) are tested first, one by one: a single jump on the
// character is mispredicted far more often. The rest go through the switch.
int CPGNLex::ReadNextTokenKind() {
  for (;;) {
    int c = Char;
    if (IsLetter(c)) {
      ReadSymbol();
      return TOK_Symbol;
    }
    if (c == ' ') {
      SkipBlanks();
      continue;
    }
    if (c == '{') return fKeepText ? ReadComment() : SkipComment();
    if (IsDigit(c)) return ReadNumberOrResult();
    if (c == '\n') {
      // "%" as the first character of a line makes it an escape line.
      if (NextChar() == '%') SkipRestOfLine();
      continue;
    }
    if (c == '.') {
      NextChar();
      return TOK_Period;
    }
    switch (c) {
      case -1: return TOK_EOF;
      case '\t': NextChar(); break;
      case ';': SkipRestOfLine(); break;
      case '"': return fKeepText ? ReadString() : SkipString();
      case '[': NextChar(); return TOK_OpenBracket;
      case ']': NextChar(); return TOK_CloseBracket;
      case '(': NextChar(); return TOK_OpenParenthesis;
      case ')': NextChar(); return TOK_CloseParenthesis;
      case '<': NextChar(); return TOK_OpenAngle;
      case '>': NextChar(); return TOK_CloseAngle;
      case '*':
        NextChar();
        Value = 3;
        return TOK_GameTermination;
      case '!': return ReadNAG(1, 3, 5);
      case '?': return ReadNAG(2, 4, 6);
      case '$':
        // The digits after it come as the next token, an integer.
        Value = -1;
        NextChar();
        return TOK_NAG;
      default:
        NextChar();  // any other character is skipped
        break;
    }
  }
}

// Skips a run of blanks in the buffer, then reads the character after it.
void CPGNLex::SkipBlanks() {
  const char* p = pNext;
  while (p < pEnd && *p == ' ') p++;
  pNext = const_cast<char*>(p);
  NextChar();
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

// A string whose text is not kept: the same characters are read.
int CPGNLex::SkipString() {
  for (;;) {
    int c = NextChar();
    if (c == '"') break;
    if (c == '\\') c = NextChar();
    if (c == -1) return TOK_EOF;
  }
  NextChar();
  return TOK_String;
}

// A comment whose text is not kept: only its closing brace is looked for.
int CPGNLex::SkipComment() {
  for (;;) {
    if (pNext == pEnd && !Refill()) {
      Char = -1;
      return TOK_EOF;
    }
    const char* close = FindCloseBrace(pNext, pEnd);
    if (close != nullptr) {
      pNext = const_cast<char*>(close) + 1;
      NextChar();
      return TOK_Comment;
    }
    pNext = pEnd;
  }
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
      close = static_cast<char*>(
          std::memchr(searched, '}', std::size_t(pEnd - searched)));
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
      if (length < MaxTokenLength)
        szToken[length++] = c == '\n' ? ' ' : char(c);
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
       (out = static_cast<char*>(
            std::memchr(out, '\n', std::size_t(end - out)))) != nullptr;)
    *out++ = ' ';
  length += count;
  pNext += count;
  if (cr == nullptr && length == MaxTokenLength)
    pNext = const_cast<char*>(runEnd);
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
  bool ended = false;  // a character that is not a symbol's has been seen
  do {
    char* p = pNext;
#ifdef __SSE2__
    // Sixteen characters at a time while they fit in the text's room; the
    // block is followed by padding, so a load may reach past its end.
    while (length + 16 <= MaxTokenLength) {
      unsigned run = SymbolRun16(p);
      std::memcpy(szToken + length, p, 16);
      if (p + run >= pEnd) {
        length += std::size_t(pEnd - p);
        p = pEnd;
        break;
      }
      length += run;
      p += run;
      if (run < 16) {
        ended = true;
        break;
      }
    }
#endif
    if (!ended) {
      for (; p < pEnd && IsSymbolChar(static_cast<unsigned char>(*p)); p++)
        if (length < MaxTokenLength) szToken[length++] = *p;
    }
    pNext = p;
  } while (!ended && pNext == pEnd && Refill());
  szToken[length] = 0;
  NextChar();
}

// A symbol whose text is not kept: its characters are only passed over.
void CPGNLex::SkipSymbol() {
  bool ended = false;
  do {
    char* p = pNext;
#ifdef __SSE2__
    while (pEnd - p >= 16) {
      unsigned run = SymbolRun16(p);
      p += run;
      if (run < 16) {
        ended = true;
        break;
      }
    }
#endif
    if (!ended)
      for (; p < pEnd && IsSymbolChar(static_cast<unsigned char>(*p)); p++) {
      }
    pNext = p;
  } while (!ended && pNext == pEnd && Refill());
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
  while (count < wanted && p > pKept) {
    --p;
    // The carriage return of a CR LF pair was never a character of its own.
    if (*p == '\r' && p + 1 < pEnd && p[1] == '\n') continue;
    recent[count++] = *p;
  }
  while (count > 0) out.put(recent[--count]);
  for (int i = 0; i < pastEnd; i++) out.put(char(255));
}
