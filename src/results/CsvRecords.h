// Reading CSV files (RFC 4180) record by record: fields separated by commas,
// a field in double quotes may hold commas, doubled quotes and line ends.
// Blanks (spaces and tabs) around a field are not part of it, so that
// "Name", 2800 reads as the fields Name and 2800.
#ifndef ELORATE_CSVRECORDS_H
#define ELORATE_CSVRECORDS_H

#include <istream>
#include <string>
#include <vector>

struct CCsvRecord {
  int Line;  // the line the record starts on, from 1
  std::vector<std::string> vField;
};

enum class CsvRead {
  Record,             // a record was read; lines of blanks are none
  End,                // no record was left
  TooLong,            // a line longer than MaxTextLineLength: unusable file
  UnclosedQuote,      // a quoted field not closed (on its line, when the
                      // syntax refuses line breaks in quotes)
  TextAfterQuote,     // more than blanks between a closing quote and a comma
  QuoteInPlainField,  // a quote in a field that does not start with one
};

struct CCsvSyntax {
  bool QuotedLineBreaks = true;    // a quoted field may go on to next lines
  bool DropByteOrderMark = false;  // a UTF-8 one, as spreadsheets write
};

// Reads the records of a stream one at a time. The first fault (TooLong or
// a quote) ends the reading: the caller reads no further.
class CCsvReader {
 public:
  explicit CCsvReader(std::istream& in, CCsvSyntax syntax = CCsvSyntax());

  // The next record into record; on a quote fault, record.Line is the line
  // where the faulty record starts.
  CsvRead Next(CCsvRecord& record);

 private:
  CsvRead ReadQuotedField(std::string& field);
  CsvRead ReadPlainField(std::string& field);
  CsvRead ContinueQuotedField();
  void SkipBlanks();

  std::istream& In;
  const CCsvSyntax Syntax;
  int Lines = 0;     // lines read so far
  std::string Text;  // the lines of the record, joined by LF
  std::size_t Pos = 0;
};

#endif
