/*
 * Runs text through the tokenizer and compares the tokens, written out as one string, with an
 * expected string, so that a failure shows the whole sequence. A table covers the single rules;
 * further tests look at state that outlives a token, at the context of recent input and at tokens
 * split between two blocks. The last test has no expected text: it reads random input in large and
 * in tiny portions, token by token and by skipping to markers, and wants equal results. A lexer
 * uses up its input, so each pass gets its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "results/CPGNLex.h"

namespace {

// One token as text: symbols bare, strings in quotes, comments in braces,
// integers as I<n>, result markers as R<code>, glyphs as N<value>, the
// other tokens as their character.
std::string Describe(const CPGNLex& lex, int token) {
  switch (token) {
    case CPGNLex::TOK_String: return '"' + std::string(lex.TokenString()) + '"';
    case CPGNLex::TOK_Integer: return "I" + std::to_string(lex.TokenValue());
    case CPGNLex::TOK_Period: return ".";
    case CPGNLex::TOK_GameTermination:
      return "R" + std::to_string(lex.TokenValue());
    case CPGNLex::TOK_OpenBracket: return "[";
    case CPGNLex::TOK_CloseBracket: return "]";
    case CPGNLex::TOK_OpenParenthesis: return "(";
    case CPGNLex::TOK_CloseParenthesis: return ")";
    case CPGNLex::TOK_OpenAngle: return "<";
    case CPGNLex::TOK_CloseAngle: return ">";
    case CPGNLex::TOK_NAG: return "N" + std::to_string(lex.TokenValue());
    case CPGNLex::TOK_Symbol: return lex.TokenString();
    case CPGNLex::TOK_Comment:
      return '{' + std::string(lex.TokenString()) + '}';
    // A kind without a case of its own, such as TOK_None or TOK_EOF, shows up as a question mark
    // and its number, so an unexpected one makes the comparison fail visibly.
    default: return "?" + std::to_string(token);
  }
}

// Every token of the text up to the end of input, separated by blanks.
// Also checks that the end of input stays the end.
std::string Tokens(const std::string& text) {
  std::istringstream in(text);
  CPGNLex lex(in);
  std::string all;
  for (int token; (token = lex.ReadNextToken()) != CPGNLex::TOK_EOF;) {
    if (!all.empty()) all += ' ';
    all += Describe(lex, token);
  }
  // The loop has already consumed the first end token; these two reads check that asking again
  // neither yields an old token nor starts over.
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_EOF);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_EOF);
  return all;
}

// The input is a std::string rather than a C string because one case holds a NUL byte, which would
// otherwise end the text early.
struct LexCase {
  const char* name;
  std::string input;
  std::string tokens;
};

// Test names show the case's name, not the bytes of the structure.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

// Every table row becomes a test of its own, so one failing row does not hide the others.
class LexTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTable, GivesTheTokens) {
  EXPECT_EQ(Tokens(GetParam().input), GetParam().tokens) << GetParam().name;
}

// The two lengths belong together: a token's text is kept up to 1023 characters, and the rest is
// read and dropped. A comment or string of 2000 therefore comes out as 1023 characters with the
// token after it intact. For a symbol the leading "a" counts too, which leaves 1022 of the others.
const std::string k2000(2000, 'x');
const std::string k1023(1023, 'x');

// A result is recognized by two characters but takes its full length: "1-x" is used up as three
// characters, and "1/2 [Ev" as the seven of "1/2-1/2", leaving "e" as a symbol. A "$" gives the
// value -1 and its digits follow as a separate integer, while "!!!" splits into "!!" and "!". The
// integer 12345678901 wraps modulo 2^32 to 3755744309, which is -539222987 as a signed 32-bit
// value. CR LF counts as one character, so after 1022 others it fills the last place as a blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexTable,
    ::testing::Values(
        LexCase{"escape line at the start", "%skip [me]\n[", "["},
        LexCase{"only the first of two escape lines", "%a\n%b\n", "b"},
        LexCase{"an empty line between escape lines", "%a\n\n%b\nc", "c"},
        LexCase{"percent inside a line", "a%b", "a b"},
        LexCase{"escape line running to the end", "x\n%no newline", "x"},
        LexCase{"results and numbers", "1-0 0-1 1/2-1/2 * 10 1.",
                "R2 R0 R1 R3 I10 I1 ."},
        LexCase{"results by their first two characters", "1-x] 1/2 [Eve y 0-",
                "R2 ] R1 e y R0"},
        LexCase{"castling with zeros reads as a result", "0-0 e5", "R0 e5"},
        LexCase{"glyphs", "$12 !? ! !! ?? ?! ? !!!",
                "N-1 I12 N5 N1 N3 N4 N6 N2 N3 N1"},
        LexCase{"escaped quote", "\"a\\\"b\"", "\"a\"b\""},
        LexCase{"escaped backslash", "\"a\\\\b\" c", "\"a\\b\" c"},
        LexCase{"string over two lines", "\"a\nb\"", "\"a\nb\""},
        LexCase{"comment over two lines", "{line one\nline two}",
                "{line one line two}"},
        LexCase{"brackets inside a comment", "{[%clk 1:00] x}]",
                "{[%clk 1:00] x} ]"},
        LexCase{"braces are not nested", "{a {b} c}", "{a {b} c"},
        LexCase{"line comment", "x; comment [ 1-0\ny", "x y"},
        LexCase{"line comment then percent", "x;c\n%y\n", "x y"},
        LexCase{"line comment to the end", "; to the end", ""},
        LexCase{"string cut by the end", "a \"unterminated", "a"},
        LexCase{"backslash at the end", "\"a\\", ""},
        LexCase{"comment cut by the end", "a {unterminated", "a"},
        LexCase{"symbols", "e4 O-O-O e8=Q+ Nf3# a_b:c Z9",
                "e4 O-O-O e8=Q+ Nf3# a_b:c Z9"},
        LexCase{"symbol ends at other characters", "Nf3!? e4(e5)",
                "Nf3 N5 e4 ( e5 )"},
        LexCase{"angles and parentheses", "<>()", "< > ( )"},
        LexCase{"unknown characters", "&/-}\x01\x7f\xff\x80 ~", ""},
        LexCase{"nul bytes are skipped", std::string("a\0b", 3), "a b"},
        LexCase{"integer wraps without a check", "12345678901", "I-539222987"},
        LexCase{"moves with numbers", "12...Nf6 13.O-O",
                "I12 . . . Nf6 I13 . O-O"},
        LexCase{"long string", "\"" + k2000 + "\" y", "\"" + k1023 + "\" y"},
        LexCase{"long comment", "{" + k2000 + "} y", "{" + k1023 + "} y"},
        LexCase{"long symbol", "a" + k2000 + " y",
                "a" + k1023.substr(1) + " y"},
        LexCase{"comment of exactly 1023", "{" + k1023 + "}",
                "{" + k1023 + "}"},
        LexCase{"CR LF ends lines", "[\r\n%esc\r\n]\r\n", "[ ]"},
        LexCase{"CR LF in a string", "\"a\r\nb\"", "\"a\nb\""},
        LexCase{"lone CR in a string", "\"a\rb\"", "\"a\rb\""},
        LexCase{"CR LF in a comment", "{a\r\nb}", "{a b}"},
        LexCase{"lone CR in a comment", "{a\rb\r}", "{a\rb\r}"},
        LexCase{"CR before CR LF", "{a\r\r\nb}", "{a\r b}"},
        LexCase{"lone CR is no line end", "x\r%y", "x y"},
        LexCase{"comment of carriage returns",
                "{" + std::string(1100, '\r') + k2000 + "} y",
                "{" + std::string(1023, '\r') + "} y"},
        LexCase{"CR LF at the length limit",
                "{" + k2000.substr(0, 1022) + "\r\nzz}",
                "{" + k2000.substr(0, 1022) + " }"},
        LexCase{"byte-order mark before a tag", "\xEF\xBB\xBF[Event \"x\"]",
                "[ Event \"x\" ]"},
        LexCase{"byte-order mark hides a first escape line",
                "\xEF\xBB\xBF%x\n[", "x ["}),
    [](const ::testing::TestParamInfo<LexCase>& test) {
      // GoogleTest accepts only letters, digits and underscores here, so "CR LF ends lines"
      // becomes CR_LF_ends_lines. Names must still differ after this replacement, or the
      // registration fails.
      std::string name = test.param.name;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(PGNLexTest, TextAndValueLastUntilTheirKindComesAgain) {
  std::istringstream in("\"text\" [ 7 ] . $ e4");
  CPGNLex lex(in);
  EXPECT_EQ(lex.GetToken(), CPGNLex::TOK_None);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_String);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_OpenBracket);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_Integer);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_CloseBracket);
  // Brackets carry neither text nor value, so the string from three tokens back and the 7 can
  // still be read. The parser may thus fetch the next token before using them.
  EXPECT_STREQ(lex.TokenString(), "text");
  EXPECT_EQ(lex.TokenValue(), 7);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_Period);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_NAG);
  // The "$" alone replaces the 7 by -1; the symbol after it changes the text but leaves that
  // value.
  EXPECT_EQ(lex.TokenValue(), -1);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_Symbol);
  EXPECT_STREQ(lex.TokenString(), "e4");
  EXPECT_EQ(lex.TokenValue(), -1);
}

TEST(PGNLexTest, WaitForTokenStopsAtTheKindOrTheEnd) {
  std::istringstream in("a ] b [ c");
  CPGNLex lex(in);
  // The wait looks at the current token before reading, which is why the repeated call returns at
  // once and does not run on to the end in search of a second bracket.
  EXPECT_TRUE(lex.WaitForToken(CPGNLex::TOK_OpenBracket));
  EXPECT_TRUE(lex.WaitForToken(CPGNLex::TOK_OpenBracket));  // already current
  EXPECT_EQ(lex.GetToken(), CPGNLex::TOK_OpenBracket);
  // The current token is still the bracket, so this reads on and finds "c"; the symbols "a" and
  // "b" were passed over by the first wait.
  EXPECT_TRUE(lex.WaitForToken(CPGNLex::TOK_Symbol));
  EXPECT_STREQ(lex.TokenString(), "c");
  // A kind that does not come uses up all the remaining input. From then on a wait succeeds only
  // for TOK_EOF.
  EXPECT_FALSE(lex.WaitForToken(CPGNLex::TOK_CloseBracket));
  EXPECT_EQ(lex.GetToken(), CPGNLex::TOK_EOF);
  EXPECT_FALSE(lex.WaitForToken(CPGNLex::TOK_Symbol));
  EXPECT_TRUE(lex.WaitForToken(CPGNLex::TOK_EOF));
}

TEST(PGNLexTest, AStreamThatFailedReadsAsEmpty) {
  std::istringstream in("[x]");
  // The characters are still in the stream's buffer, but a failed stream hands out none, so the
  // first read already gives the end.
  in.setstate(std::ios::failbit);
  CPGNLex lex(in);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_EOF);
}

// The context includes the character read ahead to find where a token ends, and holds CR LF as a
// single line end.
TEST(PGNLexTest, ContextHoldsTheLastFortyCharactersRead) {
  std::istringstream in("xy [Event\r\n" + std::string(50, ' ') +
                        "0123456789abcdefghijklmnopqrstuvwxyz0123456789 [");
  CPGNLex lex(in);
  auto context = [&lex] {
    std::ostringstream out;
    lex.PrintContext(out);
    return out.str();
  };
  lex.ReadNextToken();  // xy, having read the blank after it
  EXPECT_EQ(context(), "xy ");
  lex.ReadNextToken();
  lex.ReadNextToken();  // Event, having read the line end
  EXPECT_EQ(context(), "xy [Event\n");
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_Integer);
  EXPECT_EQ(lex.ReadNextToken(), CPGNLex::TOK_Symbol);
  // Exactly forty characters: 3 digits, 26 letters, 10 digits and the blank that ended the symbol.
  // The digits in front became an integer, as a symbol cannot start with one.
  EXPECT_EQ(context(), "789abcdefghijklmnopqrstuvwxyz0123456789 ");
  lex.ReadNextToken();  // "[", having read past the end
  // The attempt to read past the end is recorded as the byte \xff and takes one of the forty
  // places, so with the blank and the bracket just one digit remains in front of the letters.
  EXPECT_EQ(context(), "9abcdefghijklmnopqrstuvwxyz0123456789 [\xff");
}

// Around the end of the first block the byte stream is split between two
// reads; a probe of every kind of token is slid across that point, behind
// a long comment that itself runs over it.
TEST(PGNLexTest, TokensAcrossTheBlockBoundary) {
  // The pieces are those that need a look at the following character or at the line start: CR LF
  // inside and outside tokens, an escape line, an escaped quote, a line comment, a long result
  // marker and a final lone CR.
  const std::string probe =
      "x\r\n%skip\r\n{a\r\nb}\"c\r\nd\\\"\" e4\r\n;c\r\n1/2-1/2 $7\r";
  // The escape line and the line comment leave nothing behind. The escaped quote stays in the
  // string, hence the two quotes in a row: one is text, the other is the closing mark added by
  // Describe.
  const std::string expected = "x {a b} \"c\nd\"\" e4 R1 N-1 I7";
  const std::size_t boundary = CPGNLex::BlockSize;
  // The first start puts the probe's end one byte before the boundary and the last puts its
  // beginning one byte after it, so the boundary falls once between every two neighbouring bytes
  // of the probe.
  for (std::size_t start = boundary - probe.size() - 1; start <= boundary + 1;
       start++) {
    // Two braces and start - 2 letters make exactly start bytes, so the probe begins at that
    // offset. The comment comes out cut to 1023 letters whatever its length.
    std::string text = "{" + std::string(start - 2, 'a') + "}" + probe;
    std::string tokens = Tokens(text);
    ASSERT_EQ(tokens, "{" + std::string(1023, 'a') + "} " + expected) << start;
  }
}

// Text of PGN-like pieces in random order: every kind of token, line ends
// of both kinds, escape and line comments, broken markers, long symbols,
// numbers and comments that run over block boundaries.
std::string RandomPGN(unsigned seed, std::size_t size) {
  static const char* const pieces[] = {"[Event \"E\"]\n",
                                       "[White \"A\\\"B\"]",
                                       "[Result \"1-0\"]",
                                       "]",
                                       "[",
                                       "][",
                                       "1-0",
                                       "0-1",
                                       "1/2-1/2",
                                       "*",
                                       "1-",
                                       "0-",
                                       "1/",
                                       "10-1",
                                       "21-0",
                                       "e4-1-0",
                                       "12.",
                                       "1.",
                                       "Nf3",
                                       "O-O-O",
                                       "e8=Q+",
                                       "Rxe5#",
                                       " ",
                                       "  ",
                                       "\t",
                                       "\n",
                                       "\r\n",
                                       "\r",
                                       "\n%escape [x] 1-0\n",
                                       "\n%\n%",
                                       "; line 1-0 [\n",
                                       "{ d=33, pv=e4 e5 [x] 1-0 }",
                                       "{ ",
                                       "}",
                                       "\"str \\\" [ 1-0\"",
                                       "\"",
                                       "\\",
                                       "$12",
                                       "!?",
                                       "??",
                                       "!",
                                       "(",
                                       ")",
                                       "<",
                                       ">",
                                       ".",
                                       "-",
                                       "/",
                                       "%",
                                       "\x80\xff",
                                       "0",
                                       "9",
                                       "123456789012",
                                       "x"};
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(
      0, int(sizeof pieces / sizeof *pieces) - 1);
  std::string text;
  // Pieces are added whole until the size is reached, so the text can be longer than asked. The
  // same seed gives the same text with the same standard library.
  while (text.size() < size) {
    int kind = pick(gen);
    // The index decides by divisibility: 0, 17, 34 and 51 give a comment, 19 and 38 a symbol, 23
    // and 46 a number, and other indexes give the listed piece. Inserting a piece in the table
    // therefore shifts which ones are replaced.
    if (kind % 17 == 0) {
      text += "{" + std::string(gen() % 3000, 'c') + "}";  // a long comment
    } else if (kind % 19 == 0) {
      text += "Q" + std::string(gen() % 1200, '7');  // a long symbol
    } else if (kind % 23 == 0) {
      text += std::string(gen() % 100, '1');  // a long number
    } else {
      text += pieces[kind];
    }
  }
  return text;
}

// Gives the text in reads of 1 to 97 bytes, so that the tokenizer's
// buffer is refilled at every kind of place.
class CTrickleInput : public CPGNInput {
 public:
  // Only a reference is kept, so the string must outlive this object.
  explicit CTrickleInput(const std::string& t) : text(t) {}
  std::size_t Read(char* buffer, std::size_t room) override {
    // Never more than the room or the rest of the text. As the random part is at least 1, a call
    // with room returns 0 only when the text is used up, which marks the end of input. The fixed
    // seed makes the portions repeatable.
    std::size_t count =
        std::min({room, text.size() - at, std::size_t(1 + gen() % 97)});
    std::memcpy(buffer, text.data() + at, count);
    at += count;
    return count;
  }

 private:
  const std::string& text;
  std::size_t at = 0;
  std::mt19937 gen{7};
};

// Every token, described.
std::string AllTokens(CPGNLex& lex) {
  std::string all;
  for (int token; (token = lex.ReadNextToken()) != CPGNLex::TOK_EOF;)
    all += Describe(lex, token) + ' ';
  return all;
}

// The tokens that can end a movetext, with "_" for each run of others
// between them: once as read one by one, once through SkipToMarker.
std::string MarkersOneByOne(CPGNLex& lex) {
  std::string all;
  for (int token;;) {
    token = lex.ReadNextToken();
    // The end of input has to count as a marker, or this loop would never finish.
    if (!CPGNLex::IsMarker(token)) {
      // A run is written as a single underscore however many tokens it has: "a b 1-0 c" gives "_R2
      // _" and then the end token. A marker adds a blank, so the next run starts a new underscore.
      if (all.empty() || all.back() != '_') all += '_';
      continue;
    }
    all += Describe(lex, token) + (token == CPGNLex::TOK_EOF ? "" : " ");
    if (token == CPGNLex::TOK_EOF) return all;
  }
}

std::string MarkersSkipped(CPGNLex& lex) {
  std::string all;
  for (;;) {
    // Left without a value because SkipToMarker has to set it on every call, to tell whether it
    // passed over other tokens. The end of input is written in the same way as in the one-by-one
    // version, or the strings could not match.
    bool others;
    int token = lex.SkipToMarker(others);
    EXPECT_EQ(lex.GetToken(), token);
    if (others) all += '_';
    all += Describe(lex, token) + (token == CPGNLex::TOK_EOF ? "" : " ");
    if (token == CPGNLex::TOK_EOF) return all;
  }
}

TEST(PGNLexTest, EveryWayOfReadingGivesTheSameTokens) {
  for (unsigned seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE(seed);
    // Three blocks of text make the block reads cross at least two boundaries inside it, while the
    // short reads split it at many other places.
    const std::string text = RandomPGN(seed, 3 * CPGNLex::BlockSize);
    std::istringstream in(text);
    CPGNLex blocks(in);
    CTrickleInput trickle(text);
    CPGNLex pieces(trickle);
    const std::string tokens = AllTokens(blocks);
    // The tokens must not depend on how the input is divided into reads.
    ASSERT_EQ(AllTokens(pieces), tokens);

    std::istringstream in2(text), in3(text);
    CPGNLex one(in2), skipped(in3);
    const std::string markers = MarkersOneByOne(one);
    // Guards against an empty comparison: without plenty of result markers in the text, the two
    // ways could agree while hardly skipping to anything.
    ASSERT_GT(std::count(markers.begin(), markers.end(), 'R'), 50);
    ASSERT_EQ(MarkersSkipped(skipped), markers);
    // Skipping is repeated with short reads, since a skip may run through several refills of the
    // buffer before it meets a marker.
    CTrickleInput trickle2(text);
    CPGNLex skippedInPieces(trickle2);
    ASSERT_EQ(MarkersSkipped(skippedInPieces), markers);
  }
}

}  // namespace
