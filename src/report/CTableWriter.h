// Tables that a program can read: CSV (RFC 4180) and JSON, written record
// by record to the stream given.
//
//   CTableWriter writer(out, ETableFormat::Csv, {"number", "name", "score"});
//   writer.Integer(0).Text("Jos\xE9").Number(2.5);
//   writer.EndRecord();
//   writer.End();  // or let the writer go out of scope
//
// CSV: a header row of the field names, then one row per record; a field
// holding a comma, a quote, a CR or a LF is quoted (quotes doubled); every
// line ends with "\n". JSON: one array of objects, one per record, keyed by
// the field names, one object per line. Both are UTF-8: text is taken
// through Utf8FromBytes. Numbers are written in the shortest form that reads
// back as the same value; a value that is not finite is an empty CSV field
// and a JSON null.
#ifndef ELORATE_CTABLEWRITER_H
#define ELORATE_CTABLEWRITER_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

enum class ETableFormat { Text, Csv, Json };

// "text", "csv" or "json".
const char* TableFormatName(ETableFormat format);
// Reads one of those names; false (format unchanged) for any other text.
bool ParseTableFormat(const std::string& name, ETableFormat& format);

class CTableWriter {
 public:
  // Writes the start of the document (the CSV header row, or the JSON
  // array's opening). The format is Csv or Json; Text is written as Csv.
  CTableWriter(std::ostream& out, ETableFormat format,
               std::vector<std::string> vField);
  // Ends the document if End was not called.
  ~CTableWriter();
  CTableWriter(const CTableWriter&) = delete;
  CTableWriter& operator=(const CTableWriter&) = delete;

  // The fields of a record, in the order of the field names.
  CTableWriter& Integer(int64_t n);
  CTableWriter& Number(double x);
  CTableWriter& Number(float x);  // shortest form of the float itself
  CTableWriter& Text(const std::string& bytes);
  void EndRecord();
  // Ends the document; nothing more is written after it. Without
  // fLineEnd the JSON array's closing bracket ends no line, for a document
  // that stands inside another.
  void End(bool fLineEnd = true);

 private:
  std::ostream& Out;
  const bool fJson;
  const std::vector<std::string> vFieldName;
  std::size_t FieldsInRecord = 0;
  std::size_t Records = 0;
  bool fEnded = false;

  // Writes what comes before a field's value; value is its text as the
  // format writes it.
  void WriteField(const std::string& value);
};

// The CSV field for text already in UTF-8: quoted when it must be.
std::string CsvField(const std::string& utf8);

#endif
