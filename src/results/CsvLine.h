// One line of a CSV file (RFC 4180) split into its fields.
#ifndef ELORATE_RESULTS_CSVLINE_H
#define ELORATE_RESULTS_CSVLINE_H

#include <string>
#include <vector>

// Splits line at its commas into fields. A field in double quotes may hold
// commas, and "" in it stands for one quote; it must end on the line, and
// only blanks may follow its closing quote. A field not in quotes holds no
// quote. Blanks (spaces and tabs) around a field are dropped, those inside
// quotes kept, so that both "Name", 2800 and Name,2800 read as Name and
// 2800. An empty line is one empty field. Returns false, with the problem
// in words, when the line does not parse.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields,
                  std::string& problem);

#endif
