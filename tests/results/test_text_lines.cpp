/*
 * Checks reading of text lines with an upper bound on their length. A table drives the short
 * cases, reading line by line until the end or the first line that is too long; two further tests
 * use the default limit on long runs of NUL bytes, which contain no line end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "results/TextLines.h"

namespace {

struct LinesCase {
  const char* description;
  std::string input;
  // Counts the text without its line end: "abcd" before CR LF still fits a limit of 4.
  std::size_t limit;
  // Each read's text, in order; the read after the last one must be End.
  std::vector<std::string> lines;
  // The last entry of lines then holds the part read up to the limit, as "abcd" from "abcde" with
  // a limit of 4.
  bool endsTooLong;  // the last read is TooLong instead of a line
};

const LinesCase tLinesCase[] = {
    {"LF lines", "a\nbc\n", 10, {"a", "bc"}, false},
    {"CR LF ends a line, a lone CR is kept",
     "a\r\nb\rc\r\n",
     10,
     {"a", "b\rc"},
     false},
    {"a CR at the very end is kept", "a\r", 10, {"a\r"}, false},
    {"empty lines count", "\n\nx\n", 10, {"", "", "x"}, false},
    {"a last line without line end counts",
     "a\nlast",
     10,
     {"a", "last"},
     false},
    {"empty input has no line", "", 10, {}, false},
    {"a line of exactly the limit", "abcd\nef\n", 4, {"abcd", "ef"}, false},
    {"exactly the limit before CR LF", "abcd\r\n", 4, {"abcd"}, false},
    {"exactly the limit at the end", "abcd", 4, {"abcd"}, false},
    {"one past the limit", "ab\nabcde\nx\n", 4, {"ab", "abcd"}, true},
    {"a CR past the limit that ends nothing", "abcd\rx\n", 4, {"abcd"}, true},
};

TEST(ReadBoundedLineTest, ReadsLinesUpToTheLimit) {
  for (const LinesCase& c : tLinesCase) {
    SCOPED_TRACE(c.description);
    std::istringstream in(c.input);
    std::string line;
    for (std::size_t i = 0; i < c.lines.size(); i++) {
      bool last = i + 1 == c.lines.size();
      LineRead expected =
          last && c.endsTooLong ? LineRead::TooLong : LineRead::Line;
      EXPECT_EQ(expected, ReadBoundedLine(in, line, c.limit)) << i;
      EXPECT_EQ(c.lines[i], line) << i;
    }
    // Nothing is read after TooLong, as the rest of that line may still be in the stream. With no
    // lines at all, this first read must already give End.
    if (!c.endsTooLong) {
      EXPECT_EQ(LineRead::End, ReadBoundedLine(in, line, c.limit));
    }
  }
}

TEST(ReadBoundedLineTest, LongLineOfNulBytesStopsAtTheDefaultLimit) {
  std::string nul(MaxTextLineLength * 4, '\0');
  std::istringstream in(nul);
  std::string line;
  EXPECT_EQ(LineRead::TooLong, ReadBoundedLine(in, line));
  EXPECT_EQ(MaxTextLineLength, line.size());
  // One byte past the limit is consumed, which is how the reader learns that the line goes on.
  EXPECT_EQ(std::streamoff(MaxTextLineLength + 1), std::streamoff(in.tellg()));

  // Here the input ends exactly at the limit, so the same length counts as a whole line.
  std::istringstream exact(std::string(MaxTextLineLength, '\0'));
  EXPECT_EQ(LineRead::Line, ReadBoundedLine(exact, line));
  EXPECT_EQ(MaxTextLineLength, line.size());
}

// The device never reaches an end of file, so the limit alone can stop the read.
TEST(ReadBoundedLineTest, EndlessFileEndsQuickly) {
  std::ifstream zero("/dev/zero", std::ios::binary);
  ASSERT_TRUE(zero.is_open());
  std::string line;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LineRead::TooLong, ReadBoundedLine(zero, line));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
