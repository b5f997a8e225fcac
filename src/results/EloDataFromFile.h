// Loading the games of a PGN token stream into a result set.
#ifndef ELORATE_ELODATAFROMFILE_H
#define ELORATE_ELODATAFROMFILE_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class CPGNLex;
class CResultSet;

// Appends every game of the token stream that has a known result (from its
// Result tag) to rs. Players are found by name: existing names keep their
// numbers, new names are appended to names in order of first appearance.
// Progress at every multiple of 1000 games and a final summary line go to
// the progress stream (the interface hands it standard error). When given,
// beforeSummary is called once the input has ended, just before the
// summary line (to report how the input ended, say).
void EloDataFromFile(CPGNLex& lex, CResultSet& rs,
                     std::vector<std::string>& names, std::ostream& progress,
                     const std::function<void()>& beforeSummary = nullptr);
// The same, with the progress lines on a stream of their own (one that
// swallows them hides the progress and keeps the summary).
void EloDataFromFile(CPGNLex& lex, CResultSet& rs,
                     std::vector<std::string>& names, std::ostream& progress,
                     std::ostream& summary,
                     const std::function<void()>& beforeSummary = nullptr);

#endif
