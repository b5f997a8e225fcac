// Loading the games of a PGN token stream into a result set.
#ifndef ELORATE_ELODATAFROMFILE_H
#define ELORATE_ELODATAFROMFILE_H

#include <cstdint>
#include <exception>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class CPGNLex;
class CPlayerIndex;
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
// The same, finding players in an index of names kept up to date.
void EloDataFromFile(CPGNLex& lex, CResultSet& rs, CPlayerIndex& index,
                     std::vector<std::string>& names, std::ostream& progress,
                     std::ostream& summary,
                     const std::function<void()>& beforeSummary = nullptr);

// The games of one token stream, read ahead on a thread of their own and
// loaded later as EloDataFromFile would have loaded them while reading.
struct CPGNGames {
  // The names of the games with a known result, in order of first
  // appearance, and each game: its players as numbers in that list, and
  // its result code (Ignored for a game whose result is unknown).
  enum : unsigned char { Ignored = 3 };
  std::vector<std::string> vName;
  std::vector<uint32_t> vWhite, vBlack;
  std::vector<unsigned char> vResult;
  std::vector<uint32_t> vRound;  // CResultSet::RoundKey of each game
  // What ended the reading early: an interruption asked for, or what the
  // reading threw (to be thrown again where the games are loaded).
  bool fInterrupted = false;
  std::exception_ptr Failure;
};

// Reads every game of the token stream into games, stopping early once an
// interruption is asked for. Whatever the reading throws is kept in games.
void ReadPGNGames(CPGNLex& lex, CPGNGames& games);

// Loads games read ahead into rs, with the same numbers, progress lines
// and summary as EloDataFromFile; an interrupted or failed reading ends
// as EloDataFromFile would have ended there.
void LoadPGNGames(const CPGNGames& games, CResultSet& rs, CPlayerIndex& index,
                  std::vector<std::string>& names, std::ostream& progress,
                  std::ostream& summary,
                  const std::function<void()>& beforeSummary = nullptr);

#endif
