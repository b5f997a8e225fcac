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
  Read,      // every record was read; empty lines are none
  TooLong,   // a line longer than MaxTextLineLength: the file is unusable
  BadQuote,  // a quoted field not closed, or text after its closing quote
};

// Reads every record of in; on BadQuote, badLine is the line where the
// faulty record starts.
CsvRead ReadCsvRecords(std::istream& in, std::vector<CCsvRecord>& records,
                       int& badLine);

#endif
