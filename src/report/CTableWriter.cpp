/*
 * Turns a sequence of field calls into CSV rows or JSON objects on a stream. Integer, Number and
 * Text each make one value's text and pass it to WriteField, which puts the separator, and in JSON
 * the key, before it, judging by FieldsInRecord and Records. EndRecord closes a record, even one
 * without fields, and End or the destructor closes the document.
 */
#include "report/CTableWriter.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "report/TextEncoding.h"

namespace {

// In the order of ETableFormat, since the enum's value is the index here. ParseTableFormat casts
// the index back, and its loop bound of 3 must grow with the list.
const char* const tszFormatName[] = {"text", "csv", "json"};

// std::to_chars without a precision writes the shortest text that reads
// back as the same value.
template <class T>
std::string ShortestText(T x) {
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

template <class T>
std::string NumberText(T x, bool fJson) {
  if (std::isfinite(x)) return ShortestText(x);
  return fJson ? "null" : "";
}

}  // namespace

const char* TableFormatName(ETableFormat format) {
  return tszFormatName[int(format)];
}

bool ParseTableFormat(const std::string& name, ETableFormat& format) {
  for (int i = 0; i < 3; i++)
    if (name == tszFormatName[i]) {
      format = ETableFormat(i);
      return true;
    }
  return false;
}

// For example, a"b becomes "a""b", while plain text is returned as it is.
std::string CsvField(const std::string& utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string::npos) return utf8;
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

CTableWriter::CTableWriter(std::ostream& out, ETableFormat format,
                           std::vector<std::string> vField)
    : Out(out),
      fJson(format == ETableFormat::Json),
      vFieldName(std::move(vField)) {
  if (fJson) {
    Out << "[\n";
    return;
  }
  for (std::size_t i = 0; i < vFieldName.size(); i++)
    Out << (i > 0 ? "," : "") << CsvField(vFieldName[i]);
  Out << "\n";
}

CTableWriter::~CTableWriter() { End(); }

// In JSON a field beyond the given names takes its index as key: "3" for a fourth field after
// three names.
void CTableWriter::WriteField(const std::string& value) {
  if (fJson) {
    Out << (FieldsInRecord == 0 ? (Records > 0 ? ",\n{" : "{") : ",");
    const std::size_t i = FieldsInRecord;
    Out << JsonQuoted(i < vFieldName.size() ? vFieldName[i] : std::to_string(i))
        << ":";
  } else if (FieldsInRecord > 0) {
    Out << ",";
  }
  Out << value;
  FieldsInRecord++;
}

CTableWriter& CTableWriter::Integer(int64_t n) {
  WriteField(ShortestText(n));
  return *this;
}

CTableWriter& CTableWriter::Number(double x) {
  WriteField(NumberText(x, fJson));
  return *this;
}

CTableWriter& CTableWriter::Number(float x) {
  WriteField(NumberText(x, fJson));
  return *this;
}

CTableWriter& CTableWriter::Text(const std::string& bytes) {
  WriteField(fJson ? JsonQuoted(bytes) : CsvField(Utf8FromBytes(bytes)));
  return *this;
}

void CTableWriter::EndRecord() {
  if (fJson) {
    Out << (FieldsInRecord == 0 ? (Records > 0 ? ",\n{}" : "{}") : "}");
  } else {
    Out << "\n";
  }
  FieldsInRecord = 0;
  Records++;
}

void CTableWriter::End(bool fLineEnd) {
  if (fEnded) return;
  // Set before writing, so that the destructor adds nothing after an explicit End.
  fEnded = true;
  if (!fJson) return;
  // EndRecord leaves a JSON line open, as a comma may follow, so the newline comes here.
  Out << (Records > 0 ? "\n]" : "]");
  if (fLineEnd) Out << "\n";
}
