#include "results/CResultSetCUI.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <utility>

#include "base/CommandAbort.h"
#include "console/CParameterReader.h"
#include "match/CMatchCUI.h"
#include "match/MatchCounts.h"
#include "model/CCondensedResults.h"
#include "model/PlayerGroups.h"
#include "rating/CEloRatingCUI.h"
#include "report/CTableWriter.h"
#include "results/CDecodingInput.h"
#include "results/CPGN.h"
#include "results/CPGNFile.h"
#include "results/CPGNLex.h"
#include "results/EloDataFromFile.h"
#include "results/GamePairs.h"
#include "results/NameFiles.h"
#include "results/PGNReadAhead.h"
#include "results/PlayerAliases.h"

namespace {
const char* const tszShortResult[] = {"0-1", "1/2", "1-0"};

// Games and score of every name, as players lists them.
void WritePlayerRecords(std::ostream& out, ETableFormat format,
                        const CResultSet& rs,
                        const std::vector<std::string>& vName) {
  const CCondensedResults crs(rs);
  CTableWriter writer(out, format, {"number", "name", "games", "score"});
  for (std::size_t i = 0; i < vName.size(); i++) {
    const bool played = i < std::size_t(crs.GetPlayers());
    writer.Integer(int64_t(i)).Text(vName[i]);
    writer.Number(played ? crs.CountGames(int(i)) : 0.0f);
    writer.Number(played ? crs.Score(int(i)) : 0.0);
    writer.EndRecord();
  }
}

// Every game with its players and its result as PGN writes it.
void WriteResultRecords(std::ostream& out, ETableFormat format,
                        const CResultSet& rs,
                        const std::vector<std::string>& vName) {
  CTableWriter writer(out, format,
                      {"game", "white", "white_name", "black", "black_name",
                       "result"});
  for (unsigned i = 0; i < rs.GetGames(); i++) {
    const unsigned w = rs.GetWhite(i), b = rs.GetBlack(i);
    writer.Integer(i).Integer(w).Text(vName[w]).Integer(b).Text(vName[b]);
    writer.Text(CPGN::tszResult[rs.GetResult(i)]);
    writer.EndRecord();
  }
}

// Runs the reading of a file; running out of memory aborts the command,
// naming the file.
void AbortOnOutOfMemory(const std::string& shownName,
                        const std::function<void()>& reading) {
  try {
    reading();
  } catch (const CDecoderOutOfMemory& failure) {
    std::string reason = "out of memory reading " + shownName;
    if (!failure.GetDetail().empty())
      reason += " (" + failure.GetDetail() + ")";
    throw CCommandAbort(reason);
  } catch (const std::bad_alloc&) {
    throw CCommandAbort("out of memory reading " + shownName);
  }
}
}  // namespace

struct CResultSetCUI::Commands {
  using UI = CResultSetCUI;
  static constexpr CCommand<UI> tCommand[] = {
      {"?", Run<&UI::AnswerHelp<Commands>>, nullptr},
      {"players", Run<&UI::ListPlayers>, "players ......... list players"},
      {"names", Run<&UI::ListNames>,
       "names ........... alphabetical list of player names"},
      {"results", Run<&UI::ListResults>, "results ......... list game results"},
      {"pgn", Run<&UI::WritePGN>,
       "pgn ............. write results in PGN format"},
      {"reset", Run<&UI::Reset>, "reset ........... reset results and players"},
      {"addplayer", Run<&UI::AddPlayer>,
       "addplayer <pn> .. add one player with name <pn>"},
      {"addresult", Run<&UI::AddResult>,
       "addresult w b r . add result (w = white, b = black, r = result)\n"
       "r = 0 (b wins), 1 (draw), or 2 (w wins)"},
      {"removeresult", Run<&UI::RemoveResult>,
       "removeresult n .. remove result number"},
      {"removeplayer", Run<&UI::RemovePlayer>,
       "removeplayer n .. remove games of player n"},
      {"removerare", Run<&UI::RemoveRare>,
       "removerare n .... remove games of players with less than n games"},
      {"pack", Run<&UI::PackPlayers>,
       "pack ............ pack players (remove players with 0 games)"},
      {"readpgn", Run<&UI::ReadPGN>, "readpgn <file>... read PGN file"},
      {"gen", Run<&UI::Generate>, nullptr},
      {"connect", Run<&UI::ConnectPlayers>,
       "connect [p] [fr]  remove players not connected to p "
       "[fr=forbidden result]"},
      {"aliases", Run<&UI::MergeAliasNames>,
       "aliases <file> .. merge players named as aliases (main,alias,...)"},
      {"keepnames", Run<&UI::KeepNamedPlayers>,
       "keepnames <file>  keep only games between players named in the file"},
      {"dropnames", Run<&UI::DropNamedPlayers>,
       "dropnames <file>  remove games of players named in the file"},
      {"elo", Run<&UI::OpenEloRating>,
       "elo ............. open Elo-estimation interface"},
      {"match", Run<&UI::OpenMatch>,
       "match [a [b]] ... open match interface for players a and b"},
  };
  static constexpr auto tszCommands = CommandWords(tCommand);
  static constexpr const char* szHelpTitle = "ResultSet commands";
  static constexpr const char* tszHelpOrder[] = {
      "players",      "names",      "results",
      "pgn",          "",           "reset",
      "addplayer",    "addresult",  "removeresult",
      "removeplayer", "removerare", "pack",
      "readpgn",      "connect",    "aliases",
      "keepnames",    "dropnames",  "",
      "elo",          "match",      ""};
  static_assert(IsWellFormed(tCommand, tszHelpOrder),
                "every help entry is shown once, and only those");
};

CResultSetCUI::CResultSetCUI(CResultSet& resultSet,
                             std::vector<std::string>& names,
                             CConsoleUI* parent, int status)
    : CConsoleUI(parent, status), rs(resultSet), vName(names) {}

void CResultSetCUI::PrintLocalPrompt(std::ostream& out) const {
  out << "ResultSet";
}

int CResultSetCUI::ComputePlayerWidth() const {
  std::size_t width = 14;
  for (const std::string& name : vName) width = std::max(width, name.size());
  return int(width);
}

int CResultSetCUI::ProcessCommand(const char* command, const char* parameters,
                                  std::istream& in, std::ostream& out) {
  return DispatchCommand<Commands>(*this, {command, parameters, in, out});
}

void CResultSetCUI::Reset() {
  rs.Reset();
  vName.clear();
  PlayerIndex.Rebuild(vName);
}

// The whole parameter text, blanks included, is the name.
void CResultSetCUI::AddPlayer(const char* name) { vName.push_back(name); }

void CResultSetCUI::PackPlayers() {
  rs.PackPlayers(vName);
  PlayerIndex.Rebuild(vName);
}

// Opens the rating interface over these results and runs it until it closes.
void CResultSetCUI::OpenEloRating(std::istream& in, std::ostream& out) {
  std::unique_ptr<CEloRatingCUI> pRating;
  try {
    pRating = std::make_unique<CEloRatingCUI>(rs, vName, this, Modal);
  } catch (const std::bad_alloc&) {
    throw CCommandAbort("out of memory opening the rating interface over " +
                        std::to_string(rs.GetGames()) + " games");
  }
  pRating->MainLoop(in, out);
}

// match [a [b]]: a against b, a against every opponent (a gauntlet), or
// without players the only two players with games; an empty set opens on
// zero counts, for counts typed in.
void CResultSetCUI::OpenMatch(const char* parameters, std::istream& in,
                              std::ostream& out) {
  int a = -1, b = -1;
  CParameterReader reader(parameters);
  // Whether each was given: a negative number is a player that does not
  // exist, not a player left out.
  const bool fA = !reader.AtEnd();
  reader.ReadPlayer("a", vName, a);
  const bool fB = !reader.AtEnd();
  reader.ReadPlayer("b", vName, b);
  if (Refused(reader, out)) return;
  const int players = int(vName.size());
  if ((fA && (a < 0 || a >= players)) || (fB && (b < 0 || b >= players))) {
    ReportError(out) << "Error: no such player\n";
    return;
  }
  if (!fA && rs.GetGames() > 0 && !FindOnlyTwoPlayers(a, b)) {
    ReportError(out) << "Error: name the players of the match (match a b), "
                        "or one player for a gauntlet (match a)\n";
    return;
  }
  if (a >= 0 && a == b) {
    ReportError(out) << "Error: a player cannot play against himself\n";
    return;
  }

  CMatchCounts counts;
  CMatchCUI::CSubject subject;
  if (a >= 0) {
    const std::vector<CMatchCounts> byOpponent =
        CountByOpponent(rs, FormGameUnits(rs), unsigned(a));
    subject.player = vName[a];
    if (b >= 0) {
      subject.opponent = vName[b];
      if (size_t(b) < byOpponent.size()) counts = byOpponent[b];
    } else {
      subject.fGauntlet = true;
      for (size_t i = 0; i < byOpponent.size(); i++) {
        if (byOpponent[i].Games() == 0) continue;
        counts.Add(byOpponent[i]);
        subject.vOpponent.push_back({vName[i], byOpponent[i]});
      }
    }
  }
  CMatchCUI match(counts, std::move(subject), this, Modal);
  match.MainLoop(in, out);
}

// The two players with games, when there are exactly two.
bool CResultSetCUI::FindOnlyTwoPlayers(int& a, int& b) const {
  std::set<unsigned> withGames;
  for (unsigned g = 0; g < rs.GetGames() && withGames.size() <= 2; g++) {
    withGames.insert(rs.GetWhite(g));
    withGames.insert(rs.GetBlack(g));
  }
  if (withGames.size() != 2) return false;
  a = int(*withGames.begin());
  b = int(*withGames.rbegin());
  return true;
}

void CResultSetCUI::ListNames(std::ostream& out) const {
  std::vector<std::string> sorted(vName);
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) out << name << "\n";
}

void CResultSetCUI::ListResults(std::ostream& out) const {
  if (GetTableFormat() != ETableFormat::Text) {
    WriteResultRecords(out, GetTableFormat(), rs, vName);
    return;
  }
  int width = ComputePlayerWidth();
  std::ios::fmtflags flags = out.flags();
  out << std::right << std::setw(6) << "Game" << std::setw(6) << "White"
      << std::left << std::setw(width + 1) << " Name of White" << std::right
      << std::setw(6) << "Black" << std::left << std::setw(width + 1)
      << " Name of Black" << std::right << std::setw(7) << "Result"
      << "\n";
  for (unsigned i = 0; i < rs.GetGames(); i++) {
    unsigned w = rs.GetWhite(i), b = rs.GetBlack(i);
    out << std::right << std::setw(6) << i << std::setw(6) << w << " "
        << std::left << std::setw(width) << vName[w] << std::right
        << std::setw(6) << b << " " << std::left << std::setw(width) << vName[b]
        << std::right << std::setw(7) << tszShortResult[rs.GetResult(i)]
        << "\n";
  }
  out.flags(flags);
}

void CResultSetCUI::AddResult(const char* parameters, std::ostream& out) {
  int w = 0, b = 0, r = 0;
  CParameterReader reader(parameters);
  reader.ReadPlayer("w", vName, w);
  reader.ReadPlayer("b", vName, b);
  reader.ReadInt("r", r);
  if (Refused(reader, out)) return;
  const int players = int(vName.size());
  if (w < 0 || w >= players || b < 0 || b >= players)
    ReportError(out) << "Error: no such player\n";
  else if (w == b)
    ReportError(out) << "Error: a player cannot play against himself\n";
  else if (r < 0 || r > 2)
    ReportError(out) << "Error: no such result\n";
  else {
    rs.Append(unsigned(w), unsigned(b), unsigned(r));
    rs.CountGameByHand();
  }
}

void CResultSetCUI::RemoveResult(const char* parameters, std::ostream& out) {
  int n = -1;
  CParameterReader reader(parameters);
  reader.ReadInt("n", n);
  if (Refused(reader, out)) return;
  if (n < 0 || unsigned(n) >= rs.GetGames())
    ReportError(out) << "error: bad result number\n";
  else
    rs.RemoveGame(n);
}

// Writes back its parameters, then replaces the contents by a fixed set of
// 2000 games between two players.
void CResultSetCUI::Generate(const char* parameters, std::ostream& out) {
  std::istringstream is(parameters);
  int count = 0;
  is >> count;
  out << count << " games\n";
  while (!is.eof()) {
    double x = 0;
    is >> x;
    out << x << " ";
    if (is.fail()) break;
  }
  out << "\n";

  rs.Reset();
  vName.clear();
  PlayerIndex.Rebuild(vName);
  vName.push_back("player 1");
  vName.push_back("player 2");
  for (int i = 1000; --i >= 0;) {
    rs.Append(0, 1, 2);
    rs.Append(1, 0, 1);
  }
}

// Loads a PGN file, plain or compressed. One that cannot be opened (a
// directory included) or that is an archive is reported, then read as an
// empty input, so the summary line still comes. Damaged compressed data is
// reported just before the summary; the games before the damage stay
// loaded. A file that fails while being read is reported after the summary.
// Running out of memory aborts the command, naming the file.
void CResultSetCUI::ReadPGNFile(const std::string& path,
                                const std::string& shownName,
                                std::ostream& out) {
  AbortOnOutOfMemory(shownName,
                     [&] { ReadPGNFileOrThrow(path, shownName, out); });
}

void CResultSetCUI::ReadPGNFileOrThrow(const std::string& path,
                                       const std::string& shownName,
                                       std::ostream& out) {
  CPGNFile file;
  const bool fOpened = file.Open(path, GetThreads());
  if (!fOpened)
    ReportError(out) << "Error: could not open PGN file: " << shownName << "\n";
  else if (const char* format = file.RefusedFormat())
    ReportError(out) << "Error: PGN file " << shownName << " is a " << format
                     << ", which cannot be read: unpack it first\n";
  CPGNLex lex(file);
  EloDataFromFile(lex, rs, PlayerIndex, vName,
                  GetRunContext().ProgressStream(std::cerr), std::cerr, [&] {
                    if (file.Damaged())
                      ReportError(out)
                          << "Error: PGN file " << shownName
                          << " is damaged after " << file.BytesBeforeDamage()
                          << " bytes\n";
                  });
  if (fOpened && !file.RefusedFormat()) AddSourceFile(path);
  // A read error ends the input early; the games before it stay loaded.
  if (file.ReadFailed())
    ReportError(out) << "Error: could not read PGN file: " << shownName << "\n";
}

// The blanks that a command line leaves before a redirection are part of
// the name; a name that cannot be found is tried again without them.
void CResultSetCUI::ReadPGN(const char* fileName, std::ostream& out) {
  std::string name(fileName);
  std::size_t end = name.find_last_not_of(" \t");
  struct stat status;
  if (::stat(name.c_str(), &status) != 0 && end != std::string::npos)
    name.erase(end + 1);
  ReadPGNFiles(name, fileName, out);
}

// The name of a -p source is the file's name as it is, blanks included.
int CResultSetCUI::ProcessPgnFile(const char* fileName, std::istream&,
                                  std::ostream& out) {
  ReadPGNFiles(fileName, fileName, out);
  return 0;
}

// A readpgn that aborts (out of memory, interrupted) loads nothing: the
// games and names of every file it read are dropped, their memory given
// back, and the abort goes on to the command line.
void CResultSetCUI::ReadPGNFiles(const std::string& name,
                                 const std::string& shownName,
                                 std::ostream& out) {
  const unsigned games = rs.GetGames(), players = rs.GetPlayers();
  const std::size_t names = vName.size();
  try {
    ReadMatchingPGNFiles(name, shownName, out);
  } catch (...) {
    rs.Truncate(games, players);
    vName.resize(names);
    vName.shrink_to_fit();
    PlayerIndex.Forget();
    throw;
  }
}

// A name that is no file but holds a wildcard reads every file it matches,
// in order, as one readpgn per file. When one of the files is what an
// output redirection is writing, none is read.
void CResultSetCUI::ReadMatchingPGNFiles(const std::string& name,
                                         const std::string& shownName,
                                         std::ostream& out) {
  if (name.empty()) {
    ReportError(out) << "Error: readpgn needs the name of a PGN file\n";
    return;
  }
  std::vector<std::string> files = CPGNFile::ExpandName(name);
  for (const std::string& file : files)
    if (RefuseReadingOutput(file, out)) return;
  if (files.empty()) {
    ReadPGNFile("", shownName, out);  // nothing matched: not found, as any name
  } else if (files.size() == 1 && files[0] == name) {
    ReadPGNFile(name, shownName, out);
  } else if (GetThreads() > 1 && files.size() > 1) {
    // One file alone keeps the threads for its own blocks or streams.
    ReadPGNFilesAhead(files, out);
  } else {
    for (const std::string& file : files) ReadPGNFile(file, file, out);
  }
}

// The files are read on several threads, and loaded here in their order
// with the messages of each, as ReadPGNFile would.
void CResultSetCUI::ReadPGNFilesAhead(const std::vector<std::string>& files,
                                      std::ostream& out) {
  ::ReadPGNFilesAhead(files, GetThreads(),
                      [&](std::size_t i, CPGNFileRead& read) {
                        AbortOnOutOfMemory(files[i], [&] {
                          LoadPGNFileRead(files[i], read, out);
                        });
                      });
}

// The file's base name among the files the games came from.
void CResultSetCUI::AddSourceFile(const std::string& path) {
  rs.AddSourceFile(std::filesystem::path(path).filename().string());
}

// The messages of ReadPGNFileOrThrow, in its order.
void CResultSetCUI::LoadPGNFileRead(const std::string& shownName,
                                    CPGNFileRead& read, std::ostream& out) {
  if (read.OpenFailure) std::rethrow_exception(read.OpenFailure);
  if (!read.fOpened)
    ReportError(out) << "Error: could not open PGN file: " << shownName << "\n";
  else if (read.RefusedFormat != nullptr)
    ReportError(out) << "Error: PGN file " << shownName << " is a "
                     << read.RefusedFormat
                     << ", which cannot be read: unpack it first\n";
  LoadPGNGames(read.Games, rs, PlayerIndex, vName,
               GetRunContext().ProgressStream(std::cerr), std::cerr, [&] {
                 if (read.fDamaged)
                   ReportError(out) << "Error: PGN file " << shownName
                                    << " is damaged after "
                                    << read.BytesBeforeDamage << " bytes\n";
               });
  if (read.fOpened && read.RefusedFormat == nullptr) AddSourceFile(shownName);
  if (read.fReadFailed)
    ReportError(out) << "Error: could not read PGN file: " << shownName << "\n";
}

// Every game as three tags and its result marker as the movetext.
void CResultSetCUI::WritePGN(std::ostream& out) const {
  for (unsigned i = 0; i < rs.GetGames(); i++) {
    const char* result = CPGN::tszResult[rs.GetResult(i)];
    CPGN::WriteTag(CPGN::TAG_White, vName[rs.GetWhite(i)].c_str(), out);
    CPGN::WriteTag(CPGN::TAG_Black, vName[rs.GetBlack(i)].c_str(), out);
    CPGN::WriteTag(CPGN::TAG_Result, result, out);
    out << result << "\n\n";
  }
}

// Without a number nothing is removed.
void CResultSetCUI::RemovePlayer(const char* parameters, std::ostream& out) {
  CParameterReader reader(parameters);
  if (reader.AtEnd()) return;
  int n = -1;
  reader.ReadPlayer("n", vName, n);
  if (Refused(reader, out)) return;
  if (n < 0 || unsigned(n) >= vName.size()) {
    ReportError(out) << "Error: no such player\n";
    return;
  }
  rs.RemovePlayer(unsigned(n));
}

void CResultSetCUI::RemoveRare(const char* parameters, std::ostream& out) {
  int n = -1;
  CParameterReader reader(parameters);
  reader.ReadInt("n", n);
  if (!Refused(reader, out)) rs.RemoveRarePlayers(n);
}

// Keeping a player without games would remove every game: refused, with the
// player of the largest group proposed instead.
void CResultSetCUI::ConnectPlayers(const char* parameters, std::ostream& out) {
  int p = 0, forbidden = 3;
  CParameterReader reader(parameters);
  reader.ReadPlayer("p", vName, p);
  reader.ReadInt("fr", forbidden);
  if (Refused(reader, out)) return;
  if (p < 0 || unsigned(p) >= vName.size()) {
    ReportError(out) << "Error: no such player\n";
    return;
  }
  const CCondensedResults crs(rs);
  if (p >= crs.GetPlayers() || crs.GetOpponents(p) == 0) {
    std::ostream& error = ReportError(out)
                          << "Error: player " << p << " has no games";
    const CPlayerGroups groups = FindPlayerGroups(crs);
    if (groups.GetGroups() > 0)
      error << "; \"connect " << groups.vFirstPlayer[0]
            << "\" keeps the largest group (" << groups.vSize[0] << " players)";
    error << "\n";
    return;
  }
  unsigned player = rs.Connect(unsigned(p), forbidden, vName);
  PlayerIndex.Rebuild(vName);
  out << rs.GetPlayers() << " players left\n";
  if (player != unsigned(p))
    out << "Player " << p << " is now " << player << "\n";
}

// Games and score of every name; a name beyond the players has none.
void CResultSetCUI::ListPlayers(std::ostream& out) const {
  if (GetTableFormat() != ETableFormat::Text) {
    WritePlayerRecords(out, GetTableFormat(), rs, vName);
    return;
  }
  const int width = ComputePlayerWidth();
  const CCondensedResults crs(rs);
  std::ios::fmtflags flags = out.flags();
  out.unsetf(std::ios::floatfield);
  out << std::right << std::setw(4) << "Num."
      << " " << std::left << std::setw(width) << "Name"
      << " " << std::right << std::setw(6) << "games"
      << " " << std::setw(7) << "score"
      << " \n";
  for (std::size_t i = 0; i < vName.size(); i++) {
    out << std::right << std::setw(4) << i << " " << std::left
        << std::setw(width) << vName[i] << " " << std::right;
    if (i < std::size_t(crs.GetPlayers()))
      out << std::setw(6) << crs.CountGames(int(i)) << " " << std::setw(7)
          << crs.Score(int(i));
    else
      out << std::setw(6) << 0 << " " << std::setw(7) << 0;
    out << " \n";
  }
  out.flags(flags);
}

// The file name is the rest of the line, without the blanks around it.
bool CResultSetCUI::TakeFileName(const char* command, const char* parameters,
                                 const char* kind, std::string& fileName,
                                 std::ostream& out) const {
  fileName = CParameterReader(parameters).Rest();
  fileName.erase(fileName.find_last_not_of(" \t") + 1);
  if (fileName.empty()) {
    ReportError(out) << "Error: " << command << " needs the name of " << kind
                     << "\n";
    return false;
  }
  return !RefuseReadingOutput(fileName, out);
}

void CResultSetCUI::MergeAliasNames(const char* parameters, std::ostream& out) {
  std::string fileName;
  if (!TakeFileName("aliases", parameters, "an aliases file", fileName, out))
    return;
  AliasMap mainOf;
  const std::string error = ReadAliasesFile(fileName, mainOf);
  if (!error.empty()) {
    ReportError(out) << error;
    return;
  }
  const CMergeCount count = MergeAliases(rs, vName, mainOf);
  out << count.Players << " players merged into " << count.Mains << "; "
      << count.Games << " games between merged names removed\n";
}

// Marks every player whose name is in the names file, warning of the names
// that match no player.
bool CResultSetCUI::ReadNamedPlayers(const char* command,
                                     const char* parameters,
                                     std::vector<char>& chosen,
                                     std::ostream& out) const {
  std::string fileName;
  if (!TakeFileName(command, parameters, "a names file", fileName, out))
    return false;
  std::vector<std::string> names;
  const std::string error = ReadNameList(fileName, names);
  if (!error.empty()) {
    ReportError(out) << error;
    return false;
  }
  WarnUnmatchedNames(std::cerr, names, vName);
  const std::set<std::string> named(names.begin(), names.end());
  chosen.assign(std::max<std::size_t>(rs.GetPlayers(), vName.size()), 0);
  for (std::size_t p = 0; p < vName.size(); p++)
    chosen[p] = named.count(vName[p]) != 0;
  return true;
}

void CResultSetCUI::KeepNamedPlayers(const char* parameters,
                                     std::ostream& out) {
  std::vector<char> chosen;
  if (!ReadNamedPlayers("keepnames", parameters, chosen, out)) return;
  const unsigned removed = rs.KeepGamesBetween(chosen);
  out << removed << " games removed; " << rs.GetGames() << " games left\n";
}

void CResultSetCUI::DropNamedPlayers(const char* parameters,
                                     std::ostream& out) {
  std::vector<char> chosen;
  if (!ReadNamedPlayers("dropnames", parameters, chosen, out)) return;
  const unsigned removed = rs.RemoveGamesOf(chosen);
  out << removed << " games removed; " << rs.GetGames() << " games left\n";
}
