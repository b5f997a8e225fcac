/*
 * Checks how command parameters are read from text and how numeric settings are held to their
 * ranges. Most tests walk a table, building a new CParameterReader for each row because a refusal
 * stays with its reader, and compare the returned flag, the variable read into and the exact error
 * line. Other tests read several words from one reader, where the order of the calls decides which
 * word each one gets. The range tests need no reader: they look up a row of tRange by name and
 * check values against it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/CParameterReader.h"

namespace {

// As a bound in tRange it leaves that side open, and the message then names only the other side:
// "scale must be above 0".
const double Infinity = std::numeric_limits<double>::infinity();

// One word read as each type: the value it gives, or the error line.
struct NumberCase {
  const char* text;
  char type;  // 'i' int, 'u' unsigned, 'd' double, 'f' float
  // A double holds every 32-bit int and unsigned value exactly, so one field serves all four
  // types. It is not used in rows that expect an error.
  double value;
  const char* error;  // nullptr: accepted
};

// Malformed words and words out of range get different messages. 2147483647 is the largest int, so
// one more is out of range, while "1e3" is no integer at all. "-0" is refused as unsigned for its
// sign, not its value. "1e-400" is too small for a double and is accepted as 0, but "1e999" is
// refused. "1e39" would fit a double but exceeds the largest float, about 3.4e38.
const NumberCase tNumberCase[] = {
    {"42", 'i', 42, nullptr},
    {"  -7  ", 'i', -7, nullptr},
    {"+3", 'i', 3, nullptr},
    {"2147483647", 'i', 2147483647, nullptr},
    {"abc", 'i', 0, "Error: \"abc\" is not an integer (parameter n)\n"},
    {"1x", 'i', 0, "Error: \"1x\" is not an integer (parameter n)\n"},
    {"2.5", 'i', 0, "Error: \"2.5\" is not an integer (parameter n)\n"},
    {"1e3", 'i', 0, "Error: \"1e3\" is not an integer (parameter n)\n"},
    {"0x10", 'i', 0, "Error: \"0x10\" is not an integer (parameter n)\n"},
    {"-", 'i', 0, "Error: \"-\" is not an integer (parameter n)\n"},
    {"2147483648", 'i', 0,
     "Error: \"2147483648\" is out of range (parameter n)\n"},
    {"-99999999999999999999", 'i', 0,
     "Error: \"-99999999999999999999\" is out of range (parameter n)\n"},
    {"4294967295", 'u', 4294967295.0, nullptr},
    {"0", 'u', 0, nullptr},
    {"-1", 'u', 0,
     "Error: \"-1\" is not a non-negative integer (parameter n)\n"},
    {"-0", 'u', 0,
     "Error: \"-0\" is not a non-negative integer (parameter n)\n"},
    {"7a", 'u', 0,
     "Error: \"7a\" is not a non-negative integer (parameter n)\n"},
    {"4294967296", 'u', 0,
     "Error: \"4294967296\" is out of range (parameter n)\n"},
    {"0.95", 'd', 0.95, nullptr},
    {"-3", 'd', -3, nullptr},
    {".5", 'd', 0.5, nullptr},
    {"1.", 'd', 1, nullptr},
    {"1e-3", 'd', 0.001, nullptr},
    {"+2E2", 'd', 200, nullptr},
    {"1e-400", 'd', 0, nullptr},
    {"abc", 'd', 0, "Error: \"abc\" is not a number (parameter n)\n"},
    {"1e", 'd', 0, "Error: \"1e\" is not a number (parameter n)\n"},
    {"1.5.2", 'd', 0, "Error: \"1.5.2\" is not a number (parameter n)\n"},
    {"nan", 'd', 0, "Error: \"nan\" is not a number (parameter n)\n"},
    {"inf", 'd', 0, "Error: \"inf\" is not a number (parameter n)\n"},
    {"-infinity", 'd', 0,
     "Error: \"-infinity\" is not a number (parameter n)\n"},
    {"0x1p3", 'd', 0, "Error: \"0x1p3\" is not a number (parameter n)\n"},
    {"1e999", 'd', 0, "Error: \"1e999\" is out of range (parameter n)\n"},
    {"2.5", 'f', 2.5, nullptr},
    {"1e39", 'f', 0, "Error: \"1e39\" is out of range (parameter n)\n"},
    {"two", 'f', 0, "Error: \"two\" is not a number (parameter n)\n"},
};

// Reads the text as one parameter of the case's type, from a default of 99.
bool ReadAs(char type, CParameterReader& reader, double& value) {
  // Each branch copies its variable back even after a refusal, so the caller can see whether the
  // 99 was left alone. No accepted row has the value 99, so the two outcomes cannot be confused.
  bool ok = false;
  if (type == 'i') {
    int x = 99;
    ok = reader.ReadInt("n", x);
    value = x;
  } else if (type == 'u') {
    unsigned x = 99;
    ok = reader.ReadUnsigned("n", x);
    value = x;
  } else if (type == 'd') {
    double x = 99;
    ok = reader.ReadDouble("n", x);
    value = x;
  } else {
    // Any letter other than i, u and d ends up here, so a new type needs its own branch above.
    float x = 99;
    ok = reader.ReadFloat("n", x);
    value = x;
  }
  return ok;
}

TEST(ParameterReader, NumbersMustBeReadInFull) {
  for (const NumberCase& c : tNumberCase) {
    CParameterReader reader(c.text);
    double value = 0;
    const bool ok = ReadAs(c.type, reader, value);
    if (c.error) {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_TRUE(reader.Failed()) << c.text;
      EXPECT_EQ(c.error, reader.GetError()) << c.text;
      EXPECT_EQ(99, value) << c.text << ": a refused value changes nothing";
    } else {
      EXPECT_TRUE(ok) << c.text;
      EXPECT_FALSE(reader.Failed()) << c.text;
      EXPECT_EQ("", reader.GetError());
      // The expected value is narrowed to float as well: a decimal such as 0.1 rounds differently
      // in the two types and would not compare equal otherwise.
      EXPECT_EQ(c.type == 'f' ? double(float(c.value)) : c.value, value)
          << c.text;
    }
  }
}

TEST(ParameterReader, MissingWordsKeepTheirDefaults) {
  // A read that finds no word still returns true, so the result alone does not tell a given value
  // from a default. AtEnd, asked before the read, does.
  for (const char* text : {"", "   ", " \t "}) {
    CParameterReader reader(text);
    int i = -1;
    unsigned u = 5;
    double d = 0.95;
    float f = 2;
    std::string word = "default.txt";
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_TRUE(reader.ReadInt("i", i));
    EXPECT_TRUE(reader.ReadUnsigned("u", u));
    EXPECT_TRUE(reader.ReadDouble("d", d));
    EXPECT_TRUE(reader.ReadFloat("f", f));
    EXPECT_TRUE(reader.ReadWord(word));
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(-1, i);
    EXPECT_EQ(5u, u);
    EXPECT_EQ(0.95, d);
    EXPECT_EQ(2.0f, f);
    EXPECT_EQ("default.txt", word);
    // Rest gives an empty string at the end, not a null pointer.
    EXPECT_STREQ("", reader.Rest());
  }
}

TEST(ParameterReader, ReadsWordsInOrderAndLeavesTheRest) {
  // ratings 3 names.txt 1
  CParameterReader ratings("3 names.txt 1");
  int min = 1, fullRank = 0;
  std::string fileName;
  EXPECT_TRUE(ratings.ReadInt("min", min));
  EXPECT_TRUE(ratings.ReadWord(fileName));
  // Two of the three words are taken, so the 1 is still waiting for the next read.
  EXPECT_FALSE(ratings.AtEnd());
  EXPECT_TRUE(ratings.ReadInt("F", fullRank));
  EXPECT_TRUE(ratings.AtEnd());
  EXPECT_EQ(3, min);
  EXPECT_EQ("names.txt", fileName);
  EXPECT_EQ(1, fullRank);

  // offset 3000 Houdini 1.5a: the name keeps its inner and trailing blanks.
  CParameterReader offset("  3000   Houdini  1.5a ");
  double x = 0;
  EXPECT_TRUE(offset.ReadDouble("elo", x));
  EXPECT_EQ(3000, x);
  // The blanks between the number just read and the name are skipped; those inside and after the
  // name are kept.
  EXPECT_STREQ("Houdini  1.5a ", offset.Rest());

  // Extra text after the last parameter read is no error.
  CParameterReader confidence("0.9 percent");
  double c = 0.95;
  EXPECT_TRUE(confidence.ReadDouble("confidence", c));
  EXPECT_EQ(0.9, c);
  EXPECT_FALSE(confidence.Failed());
  EXPECT_STREQ("percent", confidence.Rest());

  // Blanks other than spaces separate words too.
  CParameterReader tabs("1\t2\n");
  int a = 0, b = 0;
  EXPECT_TRUE(tabs.ReadInt("a", a) && tabs.ReadInt("b", b));
  EXPECT_EQ(1, a);
  EXPECT_EQ(2, b);
  // The newline left after the 2 counts as a blank, so nothing remains.
  EXPECT_STREQ("", tabs.Rest());
}

// addresult a b c: the first refusal is reported; nothing after it is read.
TEST(ParameterReader, TheFirstRefusalStopsTheReading) {
  CParameterReader reader("1 b 2");
  unsigned w = 0, b = 0, r = 0;
  EXPECT_TRUE(reader.ReadUnsigned("w", w));
  EXPECT_FALSE(reader.ReadUnsigned("b", b));
  // The remaining "2" would be a valid number, but after the refusal of "b" the read fails without
  // looking at it, and r stays 0.
  EXPECT_FALSE(reader.ReadUnsigned("r", r));
  std::string word = "kept";
  EXPECT_FALSE(reader.ReadWord(word));
  EXPECT_EQ(1u, w);
  EXPECT_EQ(0u, b);
  EXPECT_EQ(0u, r);
  EXPECT_EQ("kept", word);
  // The quoted b is the word from the text, the one in brackets the parameter's name. The two
  // failed reads that followed have not replaced this message.
  EXPECT_EQ("Error: \"b\" is not a non-negative integer (parameter b)\n",
            reader.GetError());
}

// The ranges the rating and prediction settings accept.
const CParameterRange tRange[] = {
    {"confidence", 0, false, 1, false, "a fraction is expected, e.g. 0.95", 1,
     100},
    {"prior", 0, true, Infinity, false, nullptr, 0, 0},
    {"scale", 0, false, Infinity, false, nullptr, 0, 0},
    {"resolution", 1, true, 1000000, true, nullptr, 0, 0},
    {"simulations", 1, true, Infinity, false, nullptr, 0, 0},
    {"below", -Infinity, false, 10, false, nullptr, 0, 0},
    {"upto", -Infinity, false, 10, true, nullptr, 0, 0},
    {"mixed", -1.5, true, 2.5, false, nullptr, 0, 0},
    {"mixed2", -1.5, false, 2.5, true, nullptr, 0, 0},
    {nullptr, 0, false, 0, false, nullptr, 0, 0},
};

struct RangeCase {
  const char* name;
  double value;
  const char* error;  // "": accepted
};

// The hint about fractions belongs to values from 1 to 100, both included: 1, 95 and 100 get it,
// while 0, -1 and 100.5 get the plain message. Bounds are tried on the exact value, since one
// range may include what another excludes. NaN compares false with every number, so it is refused
// only as long as the check asks whether a value is inside, not whether it is outside.
const RangeCase tRangeCase[] = {
    {"confidence", 0.95, ""},
    {"confidence", 1e-9, ""},
    {"confidence", 0, "Error: confidence must be strictly between 0 and 1\n"},
    {"confidence", 1,
     "Error: confidence must be strictly between 0 and 1; a fraction is "
     "expected, e.g. 0.95\n"},
    {"confidence", 95,
     "Error: confidence must be strictly between 0 and 1; a fraction is "
     "expected, e.g. 0.95\n"},
    {"confidence", 100,
     "Error: confidence must be strictly between 0 and 1; a fraction is "
     "expected, e.g. 0.95\n"},
    {"confidence", 100.5,
     "Error: confidence must be strictly between 0 and 1\n"},
    {"confidence", -1, "Error: confidence must be strictly between 0 and 1\n"},
    {"confidence", std::nan(""),
     "Error: confidence must be strictly between 0 and 1\n"},
    {"prior", 0, ""},
    {"prior", 1e30, ""},
    {"prior", -3, "Error: prior must be at least 0\n"},
    {"prior", -1e-300, "Error: prior must be at least 0\n"},
    {"scale", 0, "Error: scale must be above 0\n"},
    {"scale", 1e-300, ""},
    {"resolution", 1, ""},
    {"resolution", 1000000, ""},
    {"resolution", 0, "Error: resolution must be between 1 and 1000000\n"},
    {"resolution", 1000001,
     "Error: resolution must be between 1 and 1000000\n"},
    {"simulations", -5, "Error: simulations must be at least 1\n"},
    {"below", 10, "Error: below must be below 10\n"},
    {"below", -1e300, ""},
    {"upto", 10, ""},
    {"upto", 10.5, "Error: upto must be at most 10\n"},
    {"mixed", -1.5, ""},
    {"mixed", 2.5, "Error: mixed must be at least -1.5 and below 2.5\n"},
    {"mixed2", -1.5, "Error: mixed2 must be above -1.5 and at most 2.5\n"},
    {"mixed2", 2.5, ""},
};

TEST(ParameterRange, RefusedValuesGetOneMessageLine) {
  for (const RangeCase& c : tRangeCase) {
    const CParameterRange* range = FindParameterRange(tRange, c.name);
    // An assertion, because the range is dereferenced right below.
    ASSERT_NE(nullptr, range) << c.name;
    EXPECT_EQ(c.error, RangeError(*range, c.value)) << c.name << " " << c.value;
    // An empty expected message means accepted, so both functions must agree on every row.
    EXPECT_EQ(*c.error == 0, IsInRange(*range, c.value))
        << c.name << " " << c.value;
  }
  // A name that is not in the table gives a null pointer, which callers must test before using the
  // range.
  EXPECT_EQ(nullptr, FindParameterRange(tRange, "rounds"));
}

}  // namespace

namespace {

// A player given by number or by quoted name, then the next word.
struct PlayerCase {
  const char* text;
  int player;         // -1: left as it was
  const char* after;  // the rest after the player ("" when none)
  const char* error;  // nullptr: accepted
};

// Inside a quoted name two quotes stand for one: "Say ""Hi""" is the player Say "Hi", number 3.
// The closing quote must be followed by a blank or the end, so "Bob"x is refused. Names must match
// in case; a near miss is only suggested, not taken. Without quotes a word is read as a number, so
// a bare Bob is no integer. An empty text is accepted and leaves the player as it was.
const PlayerCase tPlayerCase[] = {
    {"2 x", 2, "x", nullptr},
    {"\"Ann Lee\" 1-0", 0, "1-0", nullptr},
    {"  \"Bob\"", 1, "", nullptr},
    {"\"Say \"\"Hi\"\"\" 7", 3, "7", nullptr},
    {"\"\"\"Q\"", 4, "", nullptr},
    {"", -1, "", nullptr},
    {"\"ann lee\"", -1, "",
     "Error: unknown player \"ann lee\"; did you mean "
     "\"Ann Lee\"?\n"},
    {"\"Zed\"", -1, "", "Error: unknown player \"Zed\"\n"},
    {"\"Ann Lee", -1, "",
     "Error: \"\"Ann Lee\" is a name without its closing quote (parameter "
     "p)\n"},
    {"\"Bob\"x 1", -1, "",
     "Error: \"\"Bob\"x\" is a name with text after its closing quote "
     "(parameter p)\n"},
    {"Bob", -1, "", "Error: \"Bob\" is not an integer (parameter p)\n"},
};

}  // namespace

TEST(ParameterReader, PlayersByNumberOrQuotedName) {
  // Bob stands at 1 and again at 5; the table expects 1, so the first match wins.
  const std::vector<std::string> names = {"Ann Lee",    "Bob", "Cy",
                                          "Say \"Hi\"", "\"Q", "Bob"};
  for (const PlayerCase& c : tPlayerCase) {
    CParameterReader reader(c.text);
    // No player has the number -1, so a variable left untouched can be told from player 0.
    int p = -1;
    const bool accepted = reader.ReadPlayer("p", names, p);
    EXPECT_EQ(accepted, c.error == nullptr) << c.text;
    EXPECT_EQ(reader.GetError(), c.error ? c.error : "") << c.text;
    EXPECT_EQ(p, c.player) << c.text;
    // The rest is compared only after an accepted read; the "" in the refused rows is not checked.
    if (accepted) {
      EXPECT_STREQ(reader.Rest(), c.after) << c.text;
    }
  }
}

TEST(ParameterReader, NamesQuotedOrTheRestOfTheLine) {
  // Without quotes the name is the whole rest of the line, trailing blanks included; with quotes
  // it is just what they enclose.
  const char* const texts[][2] = {
      {"Ann Lee  ", "Ann Lee  "},
      {"\"Ann Lee\"", "Ann Lee"},
      {"\"a \"\"b\"\"\"", "a \"b\""},
      {"", ""},
  };
  for (const auto& t : texts) {
    CParameterReader reader(t[0]);
    // The empty text must replace this with an empty name, unlike ReadWord, which keeps its
    // default when no word is left.
    std::string name = "unchanged";
    EXPECT_TRUE(reader.ReadName("pl", name)) << t[0];
    EXPECT_EQ(name, t[1]);
    EXPECT_TRUE(reader.AtEnd());
  }
  // A name that opens with a quote must also close it; it is not taken as plain text instead.
  CParameterReader unclosed("\"Ann");
  std::string name;
  EXPECT_FALSE(unclosed.ReadName("pl", name));
}
