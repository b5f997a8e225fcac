#include "results/CsvRecords.h"

#include "results/TextLines.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) begin++;
  while (end > begin && IsBlank(s[end - 1])) end--;
  return s.substr(begin, end - begin);
}

// Parses the record that starts in line, reading further lines of in while
// a quoted field goes on; false when a quote is misplaced or never closed.
bool ParseRecord(std::istream& in, std::string line, CCsvRecord& record,
                 int& lines, LineRead& read) {
  std::size_t k = 0;
  for (;;) {
    while (k < line.size() && IsBlank(line[k])) k++;
    std::string field;
    if (k < line.size() && line[k] == '"') {
      for (k++;;) {
        if (k == line.size()) {
          std::string next;
          read = ReadBoundedLine(in, next);
          if (read != LineRead::Line) return false;
          lines++;
          line += "\n" + next;
          field += "\n";
          k++;
          continue;
        }
        if (line[k] == '"') {
          if (k + 1 < line.size() && line[k + 1] == '"') {
            field += '"';
            k += 2;
            continue;
          }
          k++;
          break;
        }
        field += line[k++];
      }
      while (k < line.size() && IsBlank(line[k])) k++;
      if (k < line.size() && line[k] != ',') return false;
    } else {
      const std::size_t comma = line.find(',', k);
      const std::size_t end = comma == std::string::npos ? line.size() : comma;
      field = TrimBlanks(line.substr(k, end - k));
      if (field.find('"') != std::string::npos) return false;
      k = end;
    }
    record.vField.push_back(field);
    if (k >= line.size()) return true;
    k++;  // the comma
  }
}

}  // namespace

CsvRead ReadCsvRecords(std::istream& in, std::vector<CCsvRecord>& records,
                       int& badLine) {
  std::string line;
  int lines = 0;
  for (;;) {
    LineRead read = ReadBoundedLine(in, line);
    if (read == LineRead::End) return CsvRead::Read;
    if (read == LineRead::TooLong) return CsvRead::TooLong;
    const int start = ++lines;
    if (TrimBlanks(line).empty()) continue;
    CCsvRecord record{start, {}};
    if (!ParseRecord(in, line, record, lines, read)) {
      if (read == LineRead::TooLong) return CsvRead::TooLong;
      badLine = start;
      return CsvRead::BadQuote;
    }
    records.push_back(record);
  }
}
