// Player names from files: aliases files and their merge, keepnames and
// dropnames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"
#include "support/CommandOutput.h"

namespace {
namespace fs = std::filesystem;

// A directory of its own for the files of one test, removed at its end.
class CScratch {
 public:
  CScratch()
      : Dir(fs::temp_directory_path() /
            ("elorate_names_" + std::to_string(std::random_device()()))) {
    fs::create_directories(Dir);
  }
  ~CScratch() {
    std::error_code error;
    fs::remove_all(Dir, error);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path path = Dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

 private:
  fs::path Dir;
};

using Game = std::tuple<std::string, std::string, int>;  // White, Black, r

// A tag value with a backslash before each quote.
std::string TagValue(const std::string& name) {
  std::string value;
  for (char c : name) {
    if (c == '"') value += '\\';
    value += c;
  }
  return value;
}

std::string Pgn(const std::vector<Game>& games) {
  const char* const result[] = {"0-1", "1/2-1/2", "1-0"};
  std::string text;
  for (const auto& [white, black, r] : games)
    text += "[White \"" + TagValue(white) + "\"]\n[Black \"" + TagValue(black) +
            "\"]\n[Result \"" + result[r] + "\"]\n" + result[r] + "\n\n";
  return text;
}

// Runs one command with its standard error captured; failed tells whether it
// reported an error.
std::string RunCommand(CResultSetCUI& cui, const std::string& command,
                       const std::string& parameters, std::string& errors,
                       bool& failed) {
  cui.ClearCommandFailed();
  testing::internal::CaptureStderr();
  const std::string out = Command(cui, command, parameters);
  errors = testing::internal::GetCapturedStderr();
  failed = cui.CommandFailed();
  return out;
}

std::string RunOk(CResultSetCUI& cui, const std::string& command,
                  const std::string& parameters = "") {
  std::string errors;
  bool failed = false;
  const std::string out = RunCommand(cui, command, parameters, errors, failed);
  EXPECT_FALSE(failed) << command << " " << parameters << ": " << errors;
  return out;
}

// What the set shows of itself: players, games and a rating fit with the
// advantage and the draw Elo fitted (the time the fit took left out).
std::string Everything(CResultSetCUI& cui) {
  const std::string fit = Command(cui, "elo", "", "mm 1 1\nratings\nx\n");
  return RunOk(cui, "players") + RunOk(cui, "results") +
         std::regex_replace(fit, std::regex("[0-9:]+,[0-9]+"), "TIME");
}

}  // namespace

// Games written under several spellings of each engine, merged by aliases,
// then packed, show the same players, games and ratings as the same games
// written with one name per engine from the start (without the games that
// were a spelling against another of the same engine).
TEST(AliasesMerge, EqualsTheGamesReadWithTheNamesMerged) {
  const int engines = 12;
  std::vector<std::vector<std::string>> spellings(engines);
  std::map<std::string, std::string> mainOf;
  for (int e = 0; e < engines; e++) {
    const std::string main = "Engine " + std::to_string(e);
    spellings[e] = {main};
    for (int a = 0; a < e % 3; a++) {
      spellings[e].push_back(main + (a == 0 ? "_dev" : ".0 \"beta\", x64"));
      mainOf[spellings[e].back()] = main;
    }
  }
  std::mt19937 gen(19);
  std::uniform_int_distribution<int> pickEngine(0, engines - 1), result(0, 2);
  const auto spelling = [&](int e) {
    return spellings[e][std::uniform_int_distribution<std::size_t>(
        0, spellings[e].size() - 1)(gen)];
  };
  // Every engine appears under its main name first, so that both sets
  // number the engines alike; then any spelling, and now and then two
  // spellings of one engine against each other.
  std::vector<Game> spelled, merged;
  unsigned between = 0;
  std::set<std::string> aliasesPlaying;
  for (int g = 0; g < 600; g++) {
    const int w = g < engines ? g : pickEngine(gen);
    int b = (w + 1 + pickEngine(gen) % (engines - 1)) % engines;
    std::string white = g < engines ? spellings[w][0] : spelling(w);
    std::string black = g < engines ? spellings[b][0] : spelling(b);
    const int r = result(gen);
    if (g >= engines && g % 7 == 0 && spellings[w].size() > 1) {
      black = spellings[w][0] == white ? spellings[w][1] : spellings[w][0];
      b = w;
    }
    spelled.emplace_back(white, black, r);
    for (const std::string& name : {white, black})
      if (mainOf.count(name)) aliasesPlaying.insert(name);
    if (b == w) {
      between++;
      continue;
    }
    merged.emplace_back(spellings[w][0], spellings[b][0], r);
  }
  std::set<std::string> mainsReceiving;
  for (const std::string& alias : aliasesPlaying)
    mainsReceiving.insert(mainOf[alias]);
  ASSERT_GT(between, 0u);

  CScratch scratch;
  std::string aliasesText;
  for (int e = 0; e < engines; e++) {
    std::string row = "\"" + spellings[e][0] + "\"";
    for (std::size_t a = 1; a < spellings[e].size(); a++) {
      std::string quoted;
      for (char c : spellings[e][a]) {
        if (c == '"') quoted += '"';
        quoted += c;
      }
      row += ", \"" + quoted + "\"";
    }
    aliasesText += row + "\r\n";
  }
  const std::string aliases = scratch.Write("aliases.csv", aliasesText);

  CResultSet rsSpelled, rsMerged;
  std::vector<std::string> namesSpelled, namesMerged;
  CResultSetCUI spelledCui(rsSpelled, namesSpelled);
  CResultSetCUI mergedCui(rsMerged, namesMerged);
  RunOk(spelledCui, "readpgn", scratch.Write("spelled.pgn", Pgn(spelled)));
  RunOk(mergedCui, "readpgn", scratch.Write("merged.pgn", Pgn(merged)));

  EXPECT_EQ(std::to_string(aliasesPlaying.size()) + " players merged into " +
                std::to_string(mainsReceiving.size()) + "; " +
                std::to_string(between) +
                " games between merged names removed\n",
            RunOk(spelledCui, "aliases", aliases));
  // The merged players stay, without games, until pack.
  EXPECT_EQ(namesMerged.size() + aliasesPlaying.size(), namesSpelled.size());
  for (const std::string& alias : aliasesPlaying)
    EXPECT_NE(std::string::npos,
              RunOk(spelledCui, "players").find(" " + alias + " "));
  RunOk(spelledCui, "pack");
  EXPECT_EQ(namesMerged, namesSpelled);
  EXPECT_EQ(Everything(mergedCui), Everything(spelledCui));

  // Merging again finds nobody left to merge.
  EXPECT_EQ("0 players merged into 0; 0 games between merged names removed\n",
            RunOk(spelledCui, "aliases", aliases));
}

// A main name that no player has becomes a new player, after the others;
// an alias without games, a row naming only its main, a row naming itself
// and an alias that is no player change nothing.
TEST(AliasesMerge, CreatesTheMainAndCountsOnlyPlayersWithGames) {
  CScratch scratch;
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI cui(rs, names);
  RunOk(cui, "readpgn",
        scratch.Write("games.pgn", Pgn({{"b1", "c", 2},
                                        {"c", "b2", 1},
                                        {"b2", "b1", 0},
                                        {"c", "d", 2}})));
  RunOk(cui, "addplayer", "idle");
  EXPECT_EQ("2 players merged into 1; 1 games between merged names removed\n",
            RunOk(cui, "aliases",
                  scratch.Write("a.csv",
                                "\xEF\xBB\xBF"
                                "B,b1,b2,,\n,,\nc\nd,d\nc,idle,nobody\n")));
  EXPECT_EQ((std::vector<std::string>{"b1", "c", "b2", "d", "idle", "B"}),
            names);
  EXPECT_EQ(
      "  Game White Name of White  Black Name of Black  Result\n"
      "     0     5 B                  1 c                 1-0\n"
      "     1     1 c                  5 B                 1/2\n"
      "     2     1 c                  3 d                 1-0\n",
      RunOk(cui, "results"));
}

// A file that cannot be used is one error, and the set stays as it was.
TEST(AliasesMerge, ErrorsChangeNothing) {
  CScratch scratch;
  CResultSet rs;
  std::vector<std::string> names;
  CResultSetCUI cui(rs, names);
  RunOk(cui, "readpgn",
        scratch.Write("games.pgn",
                      Pgn({{"a", "a2", 2}, {"b", "b2", 1}, {"a2", "b", 0}})));
  const std::string before = RunOk(cui, "players") + RunOk(cui, "results");

  const std::string longLine(64 * 1024 + 1, 'x');
  struct {
    const char* what;
    std::string text;  // the file's contents
    std::string error;
  } cases[] = {
      {"an alias of two mains", "a,a2\nb,b2\n\nc,a2\n",
       "line 4 of F: \"a2\" is an alias of \"c\" and of \"a\" at line 1"},
      {"a main that is an alias later", "a,a2,b\nb,b2\n",
       "line 1 of F: \"b\" is an alias of \"a\" and a main name at line 2"},
      {"an alias that is a main earlier", "b,b2\na,b\n",
       "line 2 of F: \"b\" is an alias of \"a\" and a main name at line 1"},
      {"aliases without a main", "a,a2\n  ,b2\n",
       "line 2 of F names aliases but no main name"},
      {"a quote left open", "a,a2\nb,\"b2\n",
       "line 2 of F does not parse: a quoted name does not end on its line"},
      {"a quoted name closed on the next line", "a,\"a\n2\",b\n",
       "line 1 of F does not parse: a quoted name does not end on its line"},
      {"a row without a main before a bad quote", "a,a2\n,b2\nc,c\"2\n",
       "line 2 of F names aliases but no main name"},
      {"a line too long", "a,a2\n" + longLine, "line longer than 64 KiB in F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = scratch.Write("bad.csv", c.text);
    std::string expected = "Error: " + c.error + "\n";
    expected.replace(expected.find(" F"), 2, " " + file);
    std::string errors;
    bool failed = false;
    EXPECT_EQ(expected, RunCommand(cui, "aliases", file, errors, failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(before, RunOk(cui, "players") + RunOk(cui, "results"));
  }
  for (const auto& [parameters, error] :
       std::vector<std::pair<std::string, std::string>>{
           {"", "Error: aliases needs the name of an aliases file\n"},
           {" \t", "Error: aliases needs the name of an aliases file\n"},
           {scratch.Write("x", "") + "/none",
            "Error: could not open aliases file " + scratch.Write("x", "") +
                "/none\n"},
           {fs::temp_directory_path().string(),
            "Error: could not open aliases file " +
                fs::temp_directory_path().string() + "\n"}}) {
    std::string errors;
    bool failed = false;
    EXPECT_EQ(error, RunCommand(cui, "aliases", parameters, errors, failed));
    EXPECT_TRUE(failed);
  }
  EXPECT_EQ(before, RunOk(cui, "players") + RunOk(cui, "results"));
}

// keepnames keeps the games between two named players, dropnames removes
// those with a named player; both keep the order of the games left, match
// names in full (commas included) and warn of names that match no player.
TEST(NamedPlayers, KeepAndDropTheGamesOfTheNamesInTheFile) {
  CScratch scratch;
  const std::string pgn =
      scratch.Write("games.pgn", Pgn({{"Smith, John", "Doe", 2},
                                      {"Doe", "Roe", 1},
                                      {"Poe", "Zed", 2},
                                      {"Roe", "Smith, John", 0},
                                      {"Poe", "Doe", 2},
                                      {"Smith, John", "Poe", 1},
                                      {"Zed", "Poe", 0}}));
  const std::string file =
      scratch.Write("names.txt", "Smith, John\r\nDoe\n\nNobody\nSmith\nRoe\n");
  const std::string warning =
      "Warning: names that match no player: Nobody, Smith\n";
  struct {
    const char* command;
    std::string output;
    std::vector<std::string> games;  // "white-black" left, in order
  } cases[] = {
      {"keepnames",
       "5 games removed; 3 games left\n",
       {"Smith, John-Doe", "Doe-Roe", "Roe-Smith, John"}},
      {"dropnames", "6 games removed; 2 games left\n", {"Poe-Zed", "Zed-Poe"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CResultSet rs;
    std::vector<std::string> names;
    CResultSetCUI cui(rs, names);
    RunOk(cui, "readpgn", pgn);
    RunOk(cui, "addplayer", "Roe");  // a name twice: both players match
    rs.Append(5, 3, 1);
    ASSERT_EQ("Roe", names[5]);
    std::string errors;
    bool failed = false;
    EXPECT_EQ(c.output, RunCommand(cui, c.command, file, errors, failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(warning, errors);
    std::vector<std::string> games;
    for (unsigned g = 0; g < rs.GetGames(); g++)
      games.push_back(names[rs.GetWhite(g)] + "-" + names[rs.GetBlack(g)]);
    EXPECT_EQ(c.games, games);
    EXPECT_EQ(6u, names.size());  // nobody is packed away

    const std::string before = RunOk(cui, "results");
    for (const std::string& parameters :
         {std::string(), std::string("nofile")}) {
      EXPECT_EQ(parameters.empty()
                    ? "Error: " + std::string(c.command) +
                          " needs the name of a names file\n"
                    : "Error: could not open names file nofile\n",
                RunCommand(cui, c.command, parameters, errors, failed));
      EXPECT_TRUE(failed);
    }
    EXPECT_EQ(before, RunOk(cui, "results"));
  }
}
