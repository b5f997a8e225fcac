#include "results/CsvRecords.h"

#include <algorithm>
#include <utility>

#include "results/TextLines.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBlankLine(const std::string& line) {
  return std::all_of(line.begin(), line.end(), IsBlank);
}

void DropByteOrderMark(std::string& line) {
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
}

}  // namespace

CCsvReader::CCsvReader(std::istream& in, CCsvSyntax syntax)
    : In(in), Syntax(syntax) {}

CsvRead CCsvReader::Next(CCsvRecord& record) {
  record.vField.clear();
  do {
    switch (ReadBoundedLine(In, Text)) {
      case LineRead::Line: break;
      case LineRead::End: return CsvRead::End;
      case LineRead::TooLong: return CsvRead::TooLong;
    }
    if (++Lines == 1 && Syntax.DropByteOrderMark) DropByteOrderMark(Text);
  } while (IsBlankLine(Text));
  record.Line = Lines;
  for (Pos = 0;; Pos++) {  // Pos++ steps over the comma
    SkipBlanks();
    std::string field;
    const CsvRead read = Pos < Text.size() && Text[Pos] == '"'
                             ? ReadQuotedField(field)
                             : ReadPlainField(field);
    if (read != CsvRead::Record) return read;
    record.vField.push_back(std::move(field));
    if (Pos == Text.size()) return CsvRead::Record;
  }
}

// Reads the quoted field that starts at Pos, up to its closing quote and
// the blanks after it; Record when it is read.
CsvRead CCsvReader::ReadQuotedField(std::string& field) {
  for (Pos++;; Pos++) {
    if (Pos == Text.size()) {
      const CsvRead more = ContinueQuotedField();
      if (more != CsvRead::Record) return more;
    }
    if (Text[Pos] != '"') {
      field += Text[Pos];
    } else if (Pos + 1 < Text.size() && Text[Pos + 1] == '"') {
      field += '"';
      Pos++;
    } else {
      Pos++;
      SkipBlanks();
      return Pos == Text.size() || Text[Pos] == ',' ? CsvRead::Record
                                                    : CsvRead::TextAfterQuote;
    }
  }
}

// Reads the field that starts at Pos, up to the next comma; Record when it
// is read.
CsvRead CCsvReader::ReadPlainField(std::string& field) {
  const std::size_t start = Pos;
  Pos = std::min(Text.find(',', Pos), Text.size());
  std::size_t end = Pos;
  while (end > start && IsBlank(Text[end - 1])) end--;
  field.assign(Text, start, end - start);
  return field.find('"') == std::string::npos ? CsvRead::Record
                                              : CsvRead::QuoteInPlainField;
}

// Joins the next line to the text, after the line break that the quoted
// field holds; Record when there is one.
CsvRead CCsvReader::ContinueQuotedField() {
  if (!Syntax.QuotedLineBreaks) return CsvRead::UnclosedQuote;
  std::string next;
  switch (ReadBoundedLine(In, next)) {
    case LineRead::Line: break;
    case LineRead::End: return CsvRead::UnclosedQuote;
    case LineRead::TooLong: return CsvRead::TooLong;
  }
  Lines++;
  Text += '\n' + next;
  return CsvRead::Record;
}

void CCsvReader::SkipBlanks() {
  while (Pos < Text.size() && IsBlank(Text[Pos])) Pos++;
}
