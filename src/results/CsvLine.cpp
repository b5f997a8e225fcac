/*
 * Splits one line into fields in a single pass from left to right. SplitCsvLine picks a reader by
 * the first character after the blanks, and both readers move the same index i. On success they
 * leave i at a comma or at the end of the line, which the loop relies on to go on or finish.
 */
#include "results/CsvLine.h"

#include <utility>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(const std::string& line, std::size_t& i) {
  while (i < line.size() && IsBlank(line[i])) i++;
}

// Reads the quoted field that starts at line[i], up to its closing quote.
bool ReadQuotedField(const std::string& line, std::size_t& i,
                     std::string& field, std::string& problem) {
  for (i++; i < line.size(); i++) {
    if (line[i] != '"') {
      field += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      // This i++ and the loop's own step over both quotes, so the second is not taken for a
      // closing one: "a""b" gives a"b.
      field += '"';
      i++;
    } else {
      i++;
      SkipBlanks(line, i);
      if (i == line.size() || line[i] == ',') return true;
      problem = "text after the closing quote of a name";
      return false;
    }
  }
  problem = "a quoted name does not end on its line";
  return false;
}

// Reads the field that starts at line[i], up to the next comma.
bool ReadPlainField(const std::string& line, std::size_t& i, std::string& field,
                    std::string& problem) {
  const std::size_t start = i;
  for (; i < line.size() && line[i] != ','; i++) {
    if (line[i] == '"') {
      problem = "a quote inside a name that is not in quotes";
      return false;
    }
  }
  std::size_t end = i;
  while (end > start && IsBlank(line[end - 1])) end--;
  field.assign(line, start, end - start);
  return true;
}
}  // namespace

bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields,
                  std::string& problem) {
  fields.clear();
  std::size_t i = 0;
  for (;;) {
    SkipBlanks(line, i);
    std::string field;
    const bool read = i < line.size() && line[i] == '"'
                          ? ReadQuotedField(line, i, field, problem)
                          : ReadPlainField(line, i, field, problem);
    // The fields read before the fault stay in fields, so only the return value tells success.
    if (!read) return false;
    fields.push_back(std::move(field));
    if (i == line.size()) return true;
    // After a comma that ends the line one more turn runs and adds an empty field: a, gives two
    // fields.
    i++;  // the comma
  }
}
