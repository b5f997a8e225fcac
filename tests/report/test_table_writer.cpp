// Tables as CSV and JSON: quoting, numbers that read back exactly, values
// that are not finite, names as UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "report/CTableWriter.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// One record of a table with the fields "a" and "b", written whole.
template <class Fill>
std::string Document(ETableFormat format, Fill fill) {
  // The inner block ends the writer's life before the text is read: a writer not ended explicitly
  // writes its closing part on destruction, which is where an empty JSON table gets its "]".
  std::ostringstream out;
  {
    CTableWriter writer(out, format, {"a", "b"});
    fill(writer);
  }
  return out.str();
}

}  // namespace

TEST(TableFormat, NamesReadBackAndOthersAreRefused) {
  for (ETableFormat f :
       {ETableFormat::Text, ETableFormat::Csv, ETableFormat::Json}) {
    // The start value differs from the expected one in each pass, so a parser that returned true
    // without storing a format would fail the comparison.
    ETableFormat read =
        f == ETableFormat::Text ? ETableFormat::Json : ETableFormat::Text;
    EXPECT_TRUE(ParseTableFormat(TableFormatName(f), read));
    EXPECT_EQ(f, read);
  }
  ETableFormat format = ETableFormat::Csv;
  // Names must match exactly and whole: a change of case, a trailing space or a mere start of
  // "json" is refused, and the caller's format then stays as it was.
  for (const char* bad : {"", "CSV", "csv ", "xml", "js"}) {
    EXPECT_FALSE(ParseTableFormat(bad, format)) << bad;
    EXPECT_EQ(ETableFormat::Csv, format);
  }
}

// A quote inside a field is doubled and the field enclosed, so a lone quote becomes four.
// Semicolons, single quotes and tabs need no enclosing.
TEST(CsvField, QuotesCommasQuotesAndLineBreaksOnly) {
  const struct {
    const char* text;
    const char* field;
  } tCase[] = {
      {"plain name", "plain name"},
      {"", ""},
      {"Smith, John", "\"Smith, John\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"semi;colon 'single' <tab\t>", "semi;colon 'single' <tab\t>"},
  };
  for (const auto& c : tCase) EXPECT_EQ(c.field, CsvField(c.text)) << c.text;
}

TEST(TableWriter, CsvHasAHeaderRowThenOneRowPerRecord) {
  std::ostringstream out;
  CTableWriter writer(out, ETableFormat::Csv,
                      {"number", "name,first", "score"});
  writer.Integer(0).Text("Smith, \"J\"").Number(1.5);
  writer.EndRecord();
  // The lone byte E9 is not valid UTF-8, so it is read as Latin-1 and comes out as C3 A9.
  writer.Integer(-12).Text("Jos\xE9").Number(NaN);
  writer.EndRecord();
  writer.End();
  writer.End();  // once only
  EXPECT_EQ(
      "number,\"name,first\",score\n"
      "0,\"Smith, \"\"J\"\"\",1.5\n"
      "-12,Jos\xC3\xA9,\n",
      out.str());
}

TEST(TableWriter, JsonIsOneArrayOfObjectsKeyedByTheFields) {
  std::ostringstream out;
  {
    CTableWriter writer(out, ETableFormat::Json, {"n", "name", "x"});
    // The "<" is escaped although JSON permits it plain, while ">" stays. Only a record with
    // another one after it is followed by a comma.
    writer.Integer(3).Text("a \"b\" </c>\n").Number(-0.25);
    writer.EndRecord();
    writer.Integer(4).Text("M\xFCller").Number(Inf);
    writer.EndRecord();
  }
  EXPECT_EQ(
      "[\n"
      "{\"n\":3,\"name\":\"a \\\"b\\\" \\u003c/c>\\n\",\"x\":-0.25},\n"
      "{\"n\":4,\"name\":\"M\xC3\xBCller\",\"x\":null}\n"
      "]\n",
      out.str());
}

TEST(TableWriter, AnEmptyTableIsStillADocument) {
  EXPECT_EQ("a,b\n", Document(ETableFormat::Csv, [](CTableWriter&) {}));
  EXPECT_EQ("[\n]\n", Document(ETableFormat::Json, [](CTableWriter&) {}));
}

// A JSON table inside another document: its closing bracket ends no line,
// and the writer adds nothing when it goes out of scope.
TEST(TableWriter, EndWithoutLineEnd) {
  const auto endEmbedded = [](CTableWriter& w) { w.End(false); };
  EXPECT_EQ("[\n]", Document(ETableFormat::Json, endEmbedded));
  EXPECT_EQ("a,b\n", Document(ETableFormat::Csv, endEmbedded));
  EXPECT_EQ("[\n{\"a\":1,\"b\":\"x\"}\n]",
            Document(ETableFormat::Json, [](CTableWriter& w) {
              w.Integer(1).Text("x").EndRecord();
              w.End(false);
            }));
}

TEST(TableWriter, ValuesThatAreNotFiniteAreEmptyInCsvAndNullInJson) {
  for (double x : {NaN, Inf, -Inf}) {
    auto fill = [x](CTableWriter& w) {
      // The conversion to float keeps NaN and the infinities, so both widths are checked with the
      // same value.
      w.Number(x).Number(float(x));
      w.EndRecord();
    };
    EXPECT_EQ("a,b\n,\n", Document(ETableFormat::Csv, fill)) << x;
    EXPECT_EQ("[\n{\"a\":null,\"b\":null}\n]\n",
              Document(ETableFormat::Json, fill))
        << x;
  }
}

// The shortest text that reads back as the same double: no display
// rounding, no noise digits.
TEST(TableWriter, NumbersReadBackAsTheSameValue) {
  // 1503.1234567890123 and the expected text ending in 124 denote the same double, since
  // neighbouring doubles are about 2.3e-13 apart there.
  const struct {
    double x;
    const char* text;
  } tCase[] = {
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {1503.1234567890123, "1503.1234567890124"},
      {-0.0, "-0"},
      {100, "100"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : tCase) {
    const std::string csv = Document(ETableFormat::Csv, [&](CTableWriter& w) {
      w.Number(c.x).Integer(0);
      w.EndRecord();
    });
    // The header "a,b\n" takes 4 characters, so the record starts at index 4; for 0.1 the next
    // comma is at 7, giving a field of 3 characters.
    const std::string field = csv.substr(4, csv.find(',', 4) - 4);
    EXPECT_EQ(c.text, field);
    const double back = std::strtod(field.c_str(), nullptr);
    EXPECT_EQ(c.x, back);
    // -0.0 and 0.0 compare equal, so only the sign bit shows that "-0" kept its sign.
    EXPECT_EQ(std::signbit(c.x), std::signbit(back));
  }
}

// A float is written as the float it is, not as its double expansion.
TEST(TableWriter, FloatsAndIntegersKeepTheirOwnPrecision) {
  const std::string csv = Document(ETableFormat::Csv, [](CTableWriter& w) {
    // Widened to double, 0.1f would need the digits 0.10000000149011612, and the largest int64_t
    // would round up to 9223372036854775808.
    w.Number(0.1f).Integer(std::numeric_limits<int64_t>::min());
    w.EndRecord();
    w.Number(16777216.0f).Integer(std::numeric_limits<int64_t>::max());
    w.EndRecord();
  });
  EXPECT_EQ("a,b\n0.1,-9223372036854775808\n16777216,9223372036854775807\n",
            csv);
}
