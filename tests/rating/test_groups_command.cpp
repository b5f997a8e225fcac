// The groups command of the rating interface, and the group column of the
// CSV and JSON of ratings and details: three groups of known players and
// games, one player without games, the numbers shared with the report.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/CCondensedResults.h"
#include "model/PlayerGroups.h"
#include "model/RatingList.h"
#include "rating/CEloRatingCUI.h"
#include "report/CHtmlReport.h"
#include "report/RatingTables.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

// The groups as built, strongest first in each: Big (5 players, a double
// round robin: 20 games), Busy (3 players, a double round robin: 6 games)
// and Quiet (3 players, a single one: 3 games). Busy and Quiet are equally
// large; Busy has more games, so it comes first although Quiet holds the
// smaller player number. Player 11 has no games.
const std::vector<int> Big = {0, 3, 6, 9, 12};
const std::vector<int> Busy = {2, 5, 8};
const std::vector<int> Quiet = {1, 4, 7};
const int Idle = 11;
const int Players = 13;

// The stronger player of each pair (the earlier of the list) wins but for
// one draw, so that the ratings fall in the order of the list.
void RoundRobin(CResultSet& rs, const std::vector<int>& players, int legs) {
  for (int leg = 0; leg < legs; leg++)
    for (size_t a = 0; a < players.size(); a++)
      for (size_t b = a + 1; b < players.size(); b++) {
        const bool draw = leg == 0 && b == a + 1;
        if (leg % 2 == 0)
          rs.Append(unsigned(players[a]), unsigned(players[b]), draw ? 1 : 2);
        else
          rs.Append(unsigned(players[b]), unsigned(players[a]), 0);
      }
}

CResultSet ThreeGroups() {
  CResultSet rs;
  RoundRobin(rs, Quiet, 1);
  RoundRobin(rs, Big, 2);
  RoundRobin(rs, Busy, 2);
  // The last player exists, without games, by a game removed again.
  rs.Append(Players - 1, Players - 1, 1);
  rs.RemoveGame(int(rs.GetGames()) - 1);
  return rs;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < Players; i++) names.push_back("P" + std::to_string(i));
  return names;
}

// The group numbers as the groups were built: 1 Big, 2 Busy, 3 Quiet.
std::map<int, int> BuiltGroups() {
  std::map<int, int> group;
  for (int p : Big) group[p] = 1;
  for (int p : Busy) group[p] = 2;
  for (int p : Quiet) group[p] = 3;
  return group;
}

std::string Quietly(CEloRatingCUI& cui, const std::string& command) {
  std::string errors;
  return PreciseCommandCapturingErrors(cui, command, "", errors);
}

// The fields of a CSV line without quotes.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');)
    fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.push_back("");
  return fields;
}

}  // namespace

TEST(GroupsCommand, ListsTheGroupsLargestFirstInEveryFormat) {
  const CResultSet rs = ThreeGroups();
  CEloRatingCUI cui(rs, Names());
  Quietly(cui, "mm");
  EXPECT_EQ(
      "Group Players    Games Anchors Strongest\n"
      "    1       5       20       0 P0; P3; P6\n"
      "    2       3        6       0 P2; P5; P8\n"
      "    3       3        3       0 P1; P4; P7\n",
      Quietly(cui, "groups"));
  ASSERT_TRUE(cui.SetTableFormat("csv"));
  EXPECT_EQ(
      "group,players,games,anchors,strongest\n"
      "1,5,20,0,P0; P3; P6\n"
      "2,3,6,0,P2; P5; P8\n"
      "3,3,3,0,P1; P4; P7\n",
      Quietly(cui, "groups"));
  ASSERT_TRUE(cui.SetTableFormat("json"));
  EXPECT_EQ(
      "[\n"
      "{\"group\":1,\"players\":5,\"games\":20,\"anchors\":0,"
      "\"strongest\":\"P0; P3; P6\"},\n"
      "{\"group\":2,\"players\":3,\"games\":6,\"anchors\":0,"
      "\"strongest\":\"P2; P5; P8\"},\n"
      "{\"group\":3,\"players\":3,\"games\":3,\"anchors\":0,"
      "\"strongest\":\"P1; P4; P7\"}\n"
      "]\n",
      Quietly(cui, "groups"));
}

// Before a fit every rating is 0: no one is named, and the warning says why.
TEST(GroupsCommand, NamesNoOneBeforeAFit) {
  const CResultSet rs = ThreeGroups();
  CEloRatingCUI cui(rs, Names());
  std::string errors;
  EXPECT_EQ(
      "Group Players    Games Anchors Strongest\n"
      "    1       5       20       0\n"
      "    2       3        6       0\n"
      "    3       3        3       0\n",
      PreciseCommandCapturingErrors(cui, "groups", "", errors));
  EXPECT_NE(std::string::npos, errors.find("have not been fitted"));
  // A rating set by hand counts as a rating.
  PreciseCommand(cui, "elo", "4 100");
  EXPECT_NE(std::string::npos, Quietly(cui, "groups")
                                   .find("    3       3        3       0 P4; "
                                         "P1; P7\n"));
}

TEST(GroupsCommand, NoGamesNoGroups) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  EXPECT_EQ("Group Players    Games Anchors Strongest\n",
            Quietly(cui, "groups"));
  ASSERT_TRUE(cui.SetTableFormat("csv"));
  EXPECT_EQ("group,players,games,anchors,strongest\n", Quietly(cui, "groups"));
}

// The ratings and details records end with the player's number and group,
// the groups as built; the report shows the same numbers.
TEST(GroupsCommand, RatingsDetailsAndReportShareTheNumbers) {
  const CResultSet rs = ThreeGroups();
  CEloRatingCUI cui(rs, Names());
  Quietly(cui, "mm");
  const std::map<int, int> built = BuiltGroups();
  ASSERT_TRUE(cui.SetTableFormat("csv"));

  const std::vector<std::string> ratings = Lines(Quietly(cui, "ratings"));
  ASSERT_EQ(1u + built.size(), ratings.size());  // the idle player is left out
  EXPECT_EQ("number,group", ratings[0].substr(ratings[0].size() - 12));
  for (size_t r = 1; r < ratings.size(); r++) {
    const std::vector<std::string> f = Fields(ratings[r]);
    ASSERT_EQ(16u, f.size()) << ratings[r];
    const int number = std::stoi(f[14]);
    EXPECT_EQ("P" + f[14], f[1]) << ratings[r];
    EXPECT_EQ(std::to_string(built.at(number)), f[15]) << ratings[r];
  }

  const std::vector<std::string> details = Lines(Quietly(cui, "details"));
  ASSERT_EQ(1u + 2 * (10 + 3 + 3), details.size());  // a row per pair and side
  for (size_t r = 1; r < details.size(); r++) {
    const std::vector<std::string> f = Fields(details[r]);
    ASSERT_EQ(11u, f.size()) << details[r];
    EXPECT_EQ(f[1], f[9]) << details[r];
    EXPECT_EQ(std::to_string(built.at(std::stoi(f[1]))), f[10]) << details[r];
  }

  const CHtmlReportData data = cui.ReportData();
  ASSERT_EQ(built.size(), data.vRow.size());
  for (const CHtmlReportRow& row : data.vRow)
    EXPECT_EQ(built.at(row.Row.Player), row.Group) << row.Row.Name;
}

// A player without games, listed when the list asks for no games: his group
// field is empty in CSV and null in JSON.
TEST(GroupsCommand, PlayerWithoutGamesHasNoGroup) {
  const CResultSet rs = ThreeGroups();
  const CCondensedResults crs(rs);
  const CPlayerGroups groups = FindPlayerGroups(crs);
  EXPECT_EQ(CPlayerGroups::NoGroup, groups.Number(Idle));
  const std::vector<double> velo(Players, 0.0), bounds(Players, 0.0);
  const std::vector<std::string> names = Names();
  const CRatingListSource source{rs, crs, velo, names, bounds, bounds, 1, 0};
  CRatingFilter filter;
  filter.MinGames = 0;
  const std::vector<CRatingRow> rows =
      RatingRows(source, {Idle, Big[0]}, filter);
  ASSERT_EQ(2u, rows.size());

  std::ostringstream csv, json;
  WriteRatingRecords(csv, ETableFormat::Csv, rows, groups);
  WriteRatingRecords(json, ETableFormat::Json, rows, groups);
  const std::vector<std::string> lines = Lines(csv.str());
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(",11,", lines[1].substr(lines[1].size() - 4));
  EXPECT_EQ(",0,1", lines[2].substr(lines[2].size() - 4));
  EXPECT_NE(std::string::npos,
            json.str().find("\"number\":11,\"group\":null}"));
  EXPECT_NE(std::string::npos, json.str().find("\"number\":0,\"group\":1}"));
}
