/*
 * Turns an aliases file into a map from alias to main name, then uses it to move players' games
 * onto their mains. The rows are first gathered with their line numbers, then checked against one
 * another, because a conflict may lie between rows far apart. Since no accepted alias is also a
 * main name, a merge takes one step and has no chain to follow. The merge plans its targets and
 * new names before it changes the result set.
 */
#include "results/PlayerAliases.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "results/CsvRecords.h"
#include "results/NameFiles.h"
#include "results/TextLines.h"

namespace {
struct CAliasRow {
  unsigned Line;
  std::vector<std::string> Fields;  // the main, then its aliases
};

std::string Quoted(const std::string& name) {
  return "\"" + ShownName(name) + "\"";
}

// The words for a line that does not parse.
const char* ParseProblem(CsvRead read) {
  switch (read) {
    case CsvRead::UnclosedQuote:
      return "a quoted name does not end on its line";
    case CsvRead::TextAfterQuote:
      return "text after the closing quote of a name";
    case CsvRead::QuoteInPlainField:
      return "a quote inside a name that is not in quotes";
    default: return "";
  }
}

// The rows of the file that name someone, their empty fields dropped. A
// quoted name must end on its line, and a byte order mark at the start of
// the file, as spreadsheets write, is not part of the first name.
std::string ReadRows(const std::string& fileName,
                     std::vector<CAliasRow>& rows) {
  std::error_code error;
  std::ifstream file;
  // A directory can open as a stream on some platforms and then read like an empty file, so it is
  // turned away first. The error code overload does not throw, and a missing file falls through to
  // the failed open.
  if (!std::filesystem::is_directory(fileName, error)) file.open(fileName);
  if (!file.is_open())
    return "Error: could not open aliases file " + fileName + "\n";
  CCsvSyntax syntax;
  syntax.QuotedLineBreaks = false;
  syntax.DropByteOrderMark = true;
  CCsvReader reader(file, syntax);
  for (;;) {
    CCsvRecord record;
    const CsvRead read = reader.Next(record);
    if (read == CsvRead::End) return "";
    if (read == CsvRead::TooLong)
      return "Error: line longer than " +
             std::to_string(MaxTextLineLength / 1024) + " KiB in " + fileName +
             "\n";
    const unsigned number = unsigned(record.Line);
    if (read != CsvRead::Record)
      return "Error: line " + std::to_string(number) + " of " + fileName +
             " does not parse: " + ParseProblem(read) + "\n";
    CAliasRow row{number, std::move(record.vField)};
    const std::string main = row.Fields[0];
    std::vector<std::string>& fields = row.Fields;
    // The search starts after the first field, so an empty main keeps its place: "A,,B" becomes A
    // and B, while ",B" stays an empty main with one alias and is refused.
    fields.erase(std::remove(fields.begin() + 1, fields.end(), std::string()),
                 fields.end());
    if (main.empty() && fields.size() == 1) continue;  // nobody named
    if (main.empty())
      return "Error: line " + std::to_string(number) + " of " + fileName +
             " names aliases but no main name\n";
    rows.push_back(std::move(row));
  }
}
}  // namespace

std::string ReadAliasesFile(const std::string& fileName, AliasMap& mainOf) {
  std::vector<CAliasRow> rows;
  std::string error = ReadRows(fileName, rows);
  if (!error.empty()) return error;

  std::map<std::string, unsigned> mainLine;  // the first row of each main
  // emplace keeps the first line of a repeated main. All rows are entered before the check, so an
  // alias is also caught when its row as a main comes later.
  for (const CAliasRow& row : rows) mainLine.emplace(row.Fields[0], row.Line);
  std::map<std::string, unsigned> aliasLine;
  AliasMap found;
  for (const CAliasRow& row : rows) {
    const std::string& main = row.Fields[0];
    const std::string where =
        "Error: line " + std::to_string(row.Line) + " of " + fileName + ": ";
    for (std::size_t k = 1; k < row.Fields.size(); k++) {
      const std::string& alias = row.Fields[k];
      // Must come before the lookup below, where the name would be found as a main and refused.
      if (alias == main) continue;
      const auto asMain = mainLine.find(alias);
      if (asMain != mainLine.end())
        return where + Quoted(alias) + " is an alias of " + Quoted(main) +
               " and a main name at line " + std::to_string(asMain->second) +
               "\n";
      const auto known = found.find(alias);
      if (known != found.end() && known->second != main)
        return where + Quoted(alias) + " is an alias of " + Quoted(main) +
               " and of " + Quoted(known->second) + " at line " +
               std::to_string(aliasLine[alias]) + "\n";
      found.emplace(alias, main);
      aliasLine.emplace(alias, row.Line);
    }
  }
  mainOf.swap(found);
  return "";
}

// Everything that can fail (allocate) is done before the set changes.
CMergeCount MergeAliases(CResultSet& rs, std::vector<std::string>& names,
                         const AliasMap& mainOf) {
  std::map<std::string, unsigned> numberOf;
  for (unsigned p = 0; p < names.size(); p++) numberOf[names[p]] = p;

  std::vector<uint32_t> games(rs.GetPlayers(), 0);
  for (unsigned k = 0; k < rs.GetGames(); k++) {
    games[rs.GetWhite(k)]++;
    games[rs.GetBlack(k)]++;
  }

  CMergeCount count;
  std::vector<uint32_t> target(rs.GetPlayers());
  std::vector<std::string> created;
  std::set<uint32_t> mains;
  for (unsigned p = 0; p < rs.GetPlayers(); p++) {
    target[p] = p;
    // The results may hold more players than there are names; such a player stays its own target.
    if (games[p] == 0 || p >= names.size()) continue;
    const auto alias = mainOf.find(names[p]);
    if (alias == mainOf.end()) continue;
    auto main = numberOf.find(alias->second);
    if (main == numberOf.end()) {
      // New names get the numbers they will have once appended: with 10 names and 1 already
      // created, the next is 11. Entering it in numberOf lets later aliases of that main share it.
      const unsigned number = unsigned(names.size() + created.size());
      main = numberOf.emplace(alias->second, number).first;
      created.push_back(alias->second);
    }
    target[p] = main->second;
    mains.insert(main->second);
    count.Players++;
  }
  count.Mains = unsigned(mains.size());
  if (count.Players == 0) return count;

  // With the room reserved, the moves after the merge cannot allocate, so names and results cannot
  // end up out of step.
  names.reserve(names.size() + created.size());
  count.Games = rs.MergePlayers(target);
  for (std::string& name : created) names.push_back(std::move(name));
  return count;
}
