// The columns of the rating list, in one list from which every writer of
// the list but the text table takes its columns: the CSV and JSON of the
// ratings command, and the HTML report's table and the data it embeds.
// Each column has a key (the field name of the CSV, the JSON and the
// page's data), a heading (of the page's table), its value in a row, and
// the format the page's table shows it in. A column that a further output
// should hold is one more entry of the list.
#ifndef ELORATE_RATINGCOLUMNS_H
#define ELORATE_RATINGCOLUMNS_H

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "model/RatingList.h"
#include "report/CTableWriter.h"

// The value of a column in one row: an integer, a float (a count of games,
// kept as the float it is counted in), a double, or text (bytes as read).
using CColumnValue = std::variant<int64_t, float, double, std::string>;

// A double's value as a double, a float or an integer widened to one; text
// is not a number (NaN).
double NumberOf(const CColumnValue& value);
// Text as it is, an integer in decimals; a float or a double is no text
// (empty).
std::string TextOf(const CColumnValue& value);

// Writes the value as the field of its type: Integer, Number or Text.
void WriteValue(CTableWriter& writer, const CColumnValue& value);

// How the report's table shows a column. The page's data holds the columns
// of the first two formats as the text the table shows.
enum class EColumnFormat {
  Text,      // as it is
  Name,      // as it is, aligned left
  Decimals,  // a number with two decimals
  Distance,  // a distance to an interval's bound with two decimals, "n/a"
             // for a player without an interval (not a number)
  Whole,     // a number without decimals
  Percent,   // a fraction as a percentage with two decimals
  Group,     // a group's number in its colour, shown only when the games
             // fall into separate groups
};

// Which outputs hold a column (bits of CRatingColumn::Outputs).
enum EColumnOutput : unsigned {
  RecordsOutput = 1,  // the CSV and JSON of the ratings command
  ReportOutput = 2,   // the report's table and the data of its page
};

struct CRatingColumn {
  const char* szKey;
  const char* szHeading;  // HTML, in UTF-8
  unsigned Outputs;
  EColumnFormat Format;
  // The column's value in a row; group is the number of the player's group
  // of connected players (1 for the largest, as the groups command lists
  // them), below 0 for a player without games. The report passes 0 for
  // every player when the games are connected, and its table then hides
  // the column.
  CColumnValue (*Value)(const CRatingRow& row, int group);
};

// The columns of one output, in their order.
std::vector<CRatingColumn> RatingColumns(EColumnOutput output);

// Their keys, for a CTableWriter.
std::vector<std::string> ColumnKeys(const std::vector<CRatingColumn>& vColumn);

#endif
