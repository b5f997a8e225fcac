// The CSV reader: fields as RFC 4180 writes them, records over lines, and
// the faults it tells apart.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "results/CsvRecords.h"
#include "results/TextLines.h"

namespace {

struct CReadOut {
  std::vector<CCsvRecord> Records;
  CsvRead Last;      // what ended the reading
  int LastLine = 0;  // the line of the faulty record
};

CReadOut ReadAll(const std::string& text, CCsvSyntax syntax = CCsvSyntax()) {
  std::istringstream in(text);
  CCsvReader reader(in, syntax);
  CReadOut out;
  CCsvRecord record;
  while ((out.Last = reader.Next(record)) == CsvRead::Record)
    out.Records.push_back(record);
  if (out.Last != CsvRead::End && out.Last != CsvRead::TooLong)
    out.LastLine = record.Line;
  return out;
}

CCsvSyntax OneLineSyntax() {
  CCsvSyntax syntax;
  syntax.QuotedLineBreaks = false;
  return syntax;
}

}  // namespace

TEST(CsvRecords, SplitsFieldsAsCsvWritesThem) {
  struct {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,b,", {"a", "", "b", ""}},
      {",", {"", ""}},
      {"\"Smith, John\",Doe", {"Smith, John", "Doe"}},
      {"\"Name\", 2800", {"Name", "2800"}},
      {"  a  ,\tb c\t", {"a", "b c"}},
      {"\" padded \" ,x", {" padded ", "x"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\",\"\"", {"", ""}},
      {"a\rb,\rc", {"a\rb", "\rc"}},  // a lone CR is text
  };
  for (const auto& c : cases) {
    for (const CCsvSyntax& syntax : {CCsvSyntax(), OneLineSyntax()}) {
      const CReadOut out = ReadAll(std::string(c.line) + "\n", syntax);
      EXPECT_EQ(CsvRead::End, out.Last) << c.line;
      ASSERT_EQ(1u, out.Records.size()) << c.line;
      EXPECT_EQ(c.fields, out.Records[0].vField) << c.line;
      EXPECT_EQ(1, out.Records[0].Line);
    }
  }
}

// Lines of blanks are no records but count as lines; a quoted field goes on
// over line ends (LF or CR LF, kept as LF), and the next record knows the
// line it starts on.
TEST(CsvRecords, ReadsRecordsOverLinesWithTheirFirstLine) {
  const CReadOut out =
      ReadAll("\n \t\nname,\"two\r\nlines\"\n\"\n\n\",x\r\nlast");
  EXPECT_EQ(CsvRead::End, out.Last);
  ASSERT_EQ(3u, out.Records.size());
  EXPECT_EQ(3, out.Records[0].Line);
  EXPECT_EQ((std::vector<std::string>{"name", "two\nlines"}),
            out.Records[0].vField);
  EXPECT_EQ(5, out.Records[1].Line);
  EXPECT_EQ((std::vector<std::string>{"\n\n", "x"}), out.Records[1].vField);
  EXPECT_EQ(8, out.Records[2].Line);
  EXPECT_EQ(std::vector<std::string>{"last"}, out.Records[2].vField);
  EXPECT_TRUE(ReadAll("").Records.empty());
  EXPECT_EQ(CsvRead::End, ReadAll("").Last);
}

// Each fault stops the reading at the line where its record starts, with
// the records before it read.
TEST(CsvRecords, TellsTheQuoteFaultsApart) {
  struct {
    const char* text;
    bool quotedLineBreaks;
    CsvRead fault;
    int line;
  } cases[] = {
      {"a\n\"open,b\n", true, CsvRead::UnclosedQuote, 2},
      {"a\n\"open,b\n", false, CsvRead::UnclosedQuote, 2},
      {"a\n\"ends\non the next line\"\n", false, CsvRead::UnclosedQuote, 2},
      {"\"a\"b,c\n", true, CsvRead::TextAfterQuote, 1},
      {"\"a\" \"b\"\n", false, CsvRead::TextAfterQuote, 1},
      {"x\n\"a\nb\" c\n", true, CsvRead::TextAfterQuote, 2},
      {"a,b\"c\n", true, CsvRead::QuoteInPlainField, 1},
      {"a\n\n  b \"c\" ,d\n", false, CsvRead::QuoteInPlainField, 3},
      {"\"a\nb\"\nc\"\n", true, CsvRead::QuoteInPlainField, 3},
  };
  for (const auto& c : cases) {
    CCsvSyntax syntax;
    syntax.QuotedLineBreaks = c.quotedLineBreaks;
    const CReadOut out = ReadAll(c.text, syntax);
    EXPECT_EQ(c.fault, out.Last) << c.text;
    EXPECT_EQ(c.line, out.LastLine) << c.text;
    EXPECT_EQ(c.line == 1 ? 0u : 1u, out.Records.size()) << c.text;
  }
}

TEST(CsvRecords, StopsAtALineTooLongAlsoInsideQuotes) {
  const std::string longLine(MaxTextLineLength + 1, 'x');
  EXPECT_EQ(CsvRead::TooLong, ReadAll("a\n" + longLine + "\nb\n").Last);
  EXPECT_EQ(CsvRead::TooLong, ReadAll("\"a\n" + longLine + "\"\n").Last);
  EXPECT_EQ(CsvRead::End,
            ReadAll(std::string(MaxTextLineLength, 'x') + "\n").Last);
  // Without line breaks in quotes, the field fails on its own line before
  // the long line is read.
  EXPECT_EQ(CsvRead::UnclosedQuote,
            ReadAll("\"a\n" + longLine + "\"\n", OneLineSyntax()).Last);
}

// A byte order mark is dropped only at the start of the file and only when
// asked for; it counts in the length of its line all the same.
TEST(CsvRecords, DropsAByteOrderMarkWhenAsked) {
  const std::string bom = "\xEF\xBB\xBF";
  CCsvSyntax syntax;
  syntax.DropByteOrderMark = true;
  const CReadOut dropped = ReadAll(bom + "\"a\",b\n" + bom + "c\n", syntax);
  EXPECT_EQ(CsvRead::End, dropped.Last);
  ASSERT_EQ(2u, dropped.Records.size());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), dropped.Records[0].vField);
  EXPECT_EQ(std::vector<std::string>{bom + "c"}, dropped.Records[1].vField);
  EXPECT_TRUE(ReadAll(bom + "\n", syntax).Records.empty());
  EXPECT_EQ(CsvRead::QuoteInPlainField, ReadAll(bom + "\"a\",b\n").Last);
  EXPECT_EQ(
      CsvRead::TooLong,
      ReadAll(bom + std::string(MaxTextLineLength - 2, 'x'), syntax).Last);
}
