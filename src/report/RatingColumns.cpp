/*
 * Keeps the rating list's columns as data, each with a function that takes its value from a row,
 * so that a writer can loop over columns without knowing them. RatingColumns picks the entries for
 * an output, ColumnKeys gives their field names, and WriteValue, NumberOf and TextOf unpack the
 * variant a column returns. Names and values agree as long as both are taken from the same vector.
 */
#include "report/RatingColumns.h"

#include <cmath>

namespace {

using Row = const CRatingRow&;
using Value = CColumnValue;
const unsigned Everywhere = RecordsOutput | ReportOutput;

// The order here is the order of the fields in an output. The lambdas capture nothing, which lets
// them convert to the plain function pointer in CRatingColumn. The type returned picks the
// variant's alternative and with it the way the field is written; the casts to int64_t make rank
// and number integers.
const CRatingColumn tColumn[] = {
    {"rank", "Rank", Everywhere, EColumnFormat::Text,
     [](Row r, int) -> Value { return int64_t(r.Rank); }},
    {"name", "Name", Everywhere, EColumnFormat::Name,
     [](Row r, int) -> Value { return r.Name; }},
    {"elo", "Elo", Everywhere, EColumnFormat::Decimals,
     [](Row r, int) -> Value { return r.Elo; }},
    {"diff", "Diff", Everywhere, EColumnFormat::Decimals,
     [](Row r, int) -> Value { return r.Diff; }},
    {"plus", "+", Everywhere, EColumnFormat::Distance,
     [](Row r, int) -> Value { return r.Plus; }},
    {"minus", "\xE2\x88\x92", Everywhere, EColumnFormat::Distance,
     [](Row r, int) -> Value { return r.Minus; }},
    {"games", "Games", Everywhere, EColumnFormat::Whole,
     [](Row r, int) -> Value { return r.Games; }},
    {"score", "Score", Everywhere, EColumnFormat::Percent,
     [](Row r, int) -> Value { return r.Score(); }},
    {"opponents", "Oppo.", Everywhere, EColumnFormat::Decimals,
     [](Row r, int) -> Value { return r.Opponents; }},
    {"draws", "Draws", Everywhere, EColumnFormat::Percent,
     [](Row r, int) -> Value { return r.DrawRate(); }},
    {"wins", "Win", Everywhere, EColumnFormat::Percent,
     [](Row r, int) -> Value { return r.WinRate(); }},
    {"won", "W", Everywhere, EColumnFormat::Whole,
     [](Row r, int) -> Value { return r.Won; }},
    {"lost", "L", Everywhere, EColumnFormat::Whole,
     [](Row r, int) -> Value { return r.Lost; }},
    {"drawn", "D", Everywhere, EColumnFormat::Whole,
     [](Row r, int) -> Value { return r.Drawn; }},
    {"number", "Number", RecordsOutput, EColumnFormat::Text,
     [](Row r, int) -> Value { return int64_t(r.Player); }},
    {"group", "Group", Everywhere, EColumnFormat::Group,
     [](Row, int group) -> Value {
       if (group < 0) return double(NAN);  // no games: an empty field
       return int64_t(group);
     }},
};

}  // namespace

// Widening a float is exact, but an integer beyond 2^53 may be rounded.
double NumberOf(const CColumnValue& value) {
  if (const double* x = std::get_if<double>(&value)) return *x;
  if (const float* x = std::get_if<float>(&value)) return *x;
  if (const int64_t* n = std::get_if<int64_t>(&value)) return double(*n);
  return NAN;
}

std::string TextOf(const CColumnValue& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  if (const int64_t* n = std::get_if<int64_t>(&value))
    return std::to_string(*n);
  return "";
}

// std::visit needs a call for each alternative of the variant, so a new type there needs one here.
// The float has its own, since widened to a double 0.1f would be written as 0.10000000149011612
// instead of 0.1.
void WriteValue(CTableWriter& writer, const CColumnValue& value) {
  struct CFieldWriter {
    CTableWriter& Writer;
    void operator()(int64_t n) const { Writer.Integer(n); }
    void operator()(float x) const { Writer.Number(x); }
    void operator()(double x) const { Writer.Number(x); }
    void operator()(const std::string& text) const { Writer.Text(text); }
  };
  std::visit(CFieldWriter{writer}, value);
}

std::vector<CRatingColumn> RatingColumns(EColumnOutput output) {
  std::vector<CRatingColumn> vColumn;
  for (const CRatingColumn& column : tColumn)
    if (column.Outputs & output) vColumn.push_back(column);
  return vColumn;
}

std::vector<std::string> ColumnKeys(const std::vector<CRatingColumn>& vColumn) {
  std::vector<std::string> vKey;
  for (const CRatingColumn& column : vColumn) vKey.push_back(column.szKey);
  return vKey;
}
