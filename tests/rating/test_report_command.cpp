// The report command of the rating interface: what the page is filled with
// (the list, the model, how the intervals were computed, groups, the heat
// map), that writing it leaves the interface as it was, and its file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rating/CEloRatingCUI.h"
#include "report/CHtmlReport.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

// Six players, each against each other player once with each colour; P5
// never wins.
CResultSet RoundRobin(int players = 6) {
  CResultSet rs;
  for (int i = 0; i < players; i++)
    for (int j = 0; j < players; j++)
      if (i != j) rs.Append(i, j, i == players - 1 ? 0 : (i + j) % 3);
  return rs;
}

std::vector<std::string> Names(int players) {
  std::vector<std::string> names;
  for (int i = 0; i < players; i++) names.push_back("P" + std::to_string(i));
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Page(const CHtmlReportData& data) {
  std::ostringstream out;
  CHtmlReport(data).Write(out);
  return out.str();
}

}  // namespace

// Each way of computing intervals is named with the level it used; the
// ELOstat intervals are always at 95%.
TEST(ReportCommand, NamesTheLastIntervalMethodAndItsLevel) {
  const CResultSet rs = RoundRobin(4);
  struct {
    std::vector<const char*> commands;  // "word parameters"
    const char* method;                 // part of the method's name
    double confidence;
  } cases[] = {
      {{}, "", 0.95},
      {{"confidence 0.8"}, "", 0.8},
      {{"mm"}, "(variance)", 0.95},
      {{"confidence 0.8", "mm", "confidence 0.5"}, "(variance)", 0.8},
      {{"confidence 0.8", "elostat"}, "(elostat)", 0.95},
      {{"mm", "confidence 0.9", "covariance"}, "(covariance)", 0.9},
      {{"mm", "covariance", "variance"}, "(variance)", 0.95},
      {{"mm", "resolution 51", "exactdist"}, "(exactdist)", 0.95},
      {{"mm", "resolution 11", "jointdist"}, "(jointdist)", 0.95},
      // A refused computation leaves the last method.
      {{"mm", "minelo 5000", "exactdist"}, "(variance)", 0.95},
  };
  for (const auto& c : cases) {
    CEloRatingCUI cui(rs, Names(4));
    std::string trace;
    for (const char* line : c.commands) {
      std::istringstream words(line);
      std::string word, parameters;
      words >> word;
      std::getline(words >> std::ws, parameters);
      Command(cui, word.c_str(), parameters.c_str());
      trace += std::string(line) + "; ";
    }
    SCOPED_TRACE(trace);
    const CHtmlReportSummary s = cui.ReportData().Summary;
    if (*c.method)
      EXPECT_NE(std::string::npos, s.sIntervalMethod.find(c.method))
          << s.sIntervalMethod;
    else
      EXPECT_EQ("", s.sIntervalMethod);
    EXPECT_DOUBLE_EQ(c.confidence, s.Confidence);
  }
}

TEST(ReportCommand, SummaryOfTheDataAndTheFit) {
  const CResultSet rs = RoundRobin();
  for (const char* fit : {"0 0", "1 0", "0 1", "1 1"}) {
    CEloRatingCUI cui(rs, Names(6));
    Command(cui, "prior", "3");
    Command(cui, "mm", fit);
    const CHtmlReportSummary s = cui.ReportData().Summary;
    SCOPED_TRACE(fit);
    EXPECT_EQ(30, s.Games);
    EXPECT_EQ(6, s.Players);
    EXPECT_EQ(fit[0] == '1', s.fAdvantageFitted);
    EXPECT_EQ(fit[2] == '1', s.fDrawFitted);
    EXPECT_EQ(cui.GetModel().eloAdvantage, s.eloAdvantage);
    EXPECT_EQ(cui.GetModel().eloDraw, s.eloDraw);
    EXPECT_EQ(3, s.Prior);
  }
}

// A value set by hand after the fit is fixed, not fitted; a refused one
// changes nothing.
TEST(ReportCommand, HandSetParametersAreFixed) {
  const CResultSet rs = RoundRobin();
  CEloRatingCUI cui(rs, Names(6));
  Command(cui, "mm", "1 1");
  Command(cui, "drawelo", "-5");
  EXPECT_TRUE(cui.ReportData().Summary.fDrawFitted);
  Command(cui, "advantage", "10");
  Command(cui, "drawelo", "");
  const CHtmlReportSummary s = cui.ReportData().Summary;
  EXPECT_FALSE(s.fAdvantageFitted);
  EXPECT_TRUE(s.fDrawFitted);
}

// The rows are those of the ratings command, in its order and with its
// numbers; a player without games is left out as the list leaves him out.
TEST(ReportCommand, RowsAreTheRatingList) {
  CResultSet rs = RoundRobin();
  CEloRatingCUI cui(rs, {"P0", "P1", "P2", "P3", "P4", "P5", "Idle"});
  Command(cui, "mm");
  Command(cui, "offset", "2500");
  const CHtmlReportData data = cui.ReportData();
  std::istringstream list(Command(cui, "ratings"));
  std::string heading, line;
  std::getline(list, heading);
  ASSERT_EQ(6u, data.vRow.size());
  for (const CHtmlReportRow& r : data.vRow) {
    const CRatingRow& row = r.Row;
    ASSERT_TRUE(std::getline(list, line));
    std::istringstream fields(line);
    std::string rank, name;
    double elo, diff, plus, minus, games;
    fields >> rank >> name >> elo >> diff >> plus >> minus >> games;
    EXPECT_EQ(rank, std::to_string(row.Rank));
    EXPECT_EQ(name, row.Name);
    EXPECT_NEAR(elo, row.Elo, 0.005);
    EXPECT_NEAR(diff, row.Diff, 0.005);
    EXPECT_NEAR(plus, row.Plus, 0.005);
    EXPECT_NEAR(minus, row.Minus, 0.005);
    EXPECT_EQ(games, row.Games);
    EXPECT_EQ(row.Games, row.Won + row.Lost + row.Drawn);
    EXPECT_DOUBLE_EQ((row.Won + row.Drawn / 2) / row.Games, row.Score());
    EXPECT_EQ(0, r.Group);  // connected
  }
  EXPECT_EQ("P5", data.vRow.back().Row.Name);  // never won
}

// On connected games the heat map holds the likelihoods the los command
// computes, for the first players of the list, in its order.
TEST(ReportCommand, HeatMapIsTheLikelihoodOfSuperiorityOfTheLeaders) {
  const CResultSet rs = RoundRobin();
  CEloRatingCUI cui(rs, Names(6));
  Command(cui, "mm", "1 1");
  const CHtmlReportData data = cui.ReportData();
  Command(cui, "covariance");
  const CMatrix& mLOS = cui.GetModel().mLOS;
  const CHtmlReportLos& los = data.Los;
  ASSERT_EQ(6u, los.vRow.size());
  ASSERT_EQ(36u, los.vProbability.size());
  for (size_t a = 0; a < 6; a++) {
    EXPECT_EQ(int(a), los.vRow[a]);
    for (size_t b = 0; b < 6; b++) {
      const int i = std::stoi(data.vRow[a].Row.Name.substr(1));
      const int j = std::stoi(data.vRow[b].Row.Name.substr(1));
      EXPECT_NEAR(mLOS.Element(i, j), los.vProbability[a * 6 + b], 1e-12)
          << data.vRow[a].Row.Name << " over " << data.vRow[b].Row.Name;
    }
  }
  EXPECT_GT(los.vProbability[0 * 6 + 5], 0.5);  // the leader over P5
}

// After the covariance command the report takes the model's covariance
// while it is current, with the same heat map as one computed apart; once
// a rating moves it computes its own again.
TEST(ReportCommand, HeatMapWithTheModelsCovariance) {
  const CResultSet rs = RoundRobin();
  CEloRatingCUI apart(rs, Names(6)), after(rs, Names(6));
  Command(apart, "mm", "1 1");
  Command(after, "mm", "1 1");
  Command(after, "covariance");
  EXPECT_EQ(apart.ReportData().Los.vProbability,
            after.ReportData().Los.vProbability);
  Command(apart, "elo", "2 55");
  Command(after, "elo", "2 55");
  const std::vector<double> moved = after.ReportData().Los.vProbability;
  EXPECT_EQ(apart.ReportData().Los.vProbability, moved);
  EXPECT_NE(apart.ReportData().Los.vProbability.size(), 0u);
}

TEST(ReportCommand, HeatMapOfTheFirstTwentyOnly) {
  const CResultSet rs = RoundRobin(24);
  CEloRatingCUI cui(rs, Names(24));
  Command(cui, "mm");
  const CHtmlReportLos los = cui.ReportData().Los;
  EXPECT_EQ(20u, los.vRow.size());
  EXPECT_EQ(19, los.vRow.back());
  EXPECT_EQ(400u, los.vProbability.size());
}

// Players of separate groups carry their group's number; likelihoods across
// groups are undefined, within a group they are numbers.
TEST(ReportCommand, SeparateGroups) {
  CResultSet rs;
  for (int k = 0; k < 3; k++) {
    rs.Append(0, 1, 2);
    rs.Append(1, 2, 1);
    rs.Append(2, 0, 0);
    rs.Append(3, 4, 2);
  }
  CEloRatingCUI cui(rs, {"A", "B", "C", "X", "Y"});
  Command(cui, "mm");
  const CHtmlReportData data = cui.ReportData();
  ASSERT_EQ(5u, data.vRow.size());
  std::vector<int> vGroup(5);
  for (const CHtmlReportRow& r : data.vRow) {
    const char initial = r.Row.Name[0];
    vGroup[size_t(initial < 'X' ? initial - 'A' : initial - 'X' + 3)] = r.Group;
  }
  EXPECT_EQ((std::vector<int>{1, 1, 1, 2, 2}), vGroup);
  const CHtmlReportLos& los = data.Los;
  ASSERT_EQ(25u, los.vProbability.size());
  for (size_t a = 0; a < 5; a++)
    for (size_t b = 0; b < 5; b++) {
      if (a == b) continue;
      EXPECT_EQ(data.vRow[a].Group != data.vRow[b].Group,
                std::isnan(los.vProbability[a * 5 + b]))
          << data.vRow[a].Row.Name << " over " << data.vRow[b].Row.Name;
    }
}

// The heat map is computed whenever the covariance command accepts the
// list, and only then.
TEST(ReportCommand, NoHeatMapForTooManyPlayersOrTooFewWithGames) {
  // A million players, two of them with games (the page lists those): the
  // covariance of them all would take 16 TB.
  CResultSet many;
  const int players = 1000000;
  many.Append(0, players - 1, 2);
  CEloRatingCUI big(many, Names(players));
  EXPECT_NE("", Command(big, "covariance"));  // refused
  const CHtmlReportData data = big.ReportData();
  EXPECT_EQ(2u, data.vRow.size());
  EXPECT_TRUE(data.Los.vRow.empty());
  EXPECT_NE(std::string::npos, data.Los.sNote.find("1000000 players"));

  CResultSet none;
  CEloRatingCUI empty(none, {});
  EXPECT_TRUE(empty.ReportData().vRow.empty());
  EXPECT_TRUE(empty.ReportData().Los.vRow.empty());
  EXPECT_FALSE(empty.ReportData().Los.sNote.empty());
}

// Writing the report, with a covariance of its own or the model's: what the
// list, the intervals and the los table show afterwards is what they showed
// before.
TEST(ReportCommand, LeavesTheInterfaceAsItWas) {
  const CResultSet rs = RoundRobin();
  for (const char* intervals : {"variance", "covariance", "elostat"}) {
    CEloRatingCUI cui(rs, Names(6));
    Command(cui, "mm");
    Command(cui, intervals);
    Command(cui, "elo", "2 55");  // ratings moved since the intervals
    const std::string ratings = Command(cui, "ratings");
    const std::string los = Command(cui, "los");
    const std::string path = testing::TempDir() + "report_unchanged.html";
    Command(cui, "report", path.c_str());
    EXPECT_FALSE(cui.CommandFailed());
    EXPECT_EQ(ratings, Command(cui, "ratings")) << intervals;
    EXPECT_EQ(los, Command(cui, "los")) << intervals;
    std::remove(path.c_str());
  }
}

TEST(ReportCommand, WritesThePageToTheNamedFile) {
  const CResultSet rs = RoundRobin();
  CEloRatingCUI cui(rs, Names(6));
  Command(cui, "mm");
  const std::string path = testing::TempDir() + "report with blank.html";
  std::remove(path.c_str());
  const std::string out = Command(cui, "report", (" " + path + "  ").c_str());
  EXPECT_EQ("", out);
  EXPECT_FALSE(cui.CommandFailed());
  EXPECT_EQ(Page(cui.ReportData()), ReadFile(path));
  std::remove(path.c_str());
}

// A refused or failed report says so on one line and counts as failed.
TEST(ReportCommand, Errors) {
  const CResultSet rs = RoundRobin();
  CEloRatingCUI cui(rs, Names(6));
  Command(cui, "mm");
  const std::string missingFolder =
      testing::TempDir() + "no such folder/r.html";
  struct {
    std::string parameters;
    std::string message;
  } cases[] = {
      {"", "Error: report needs the name of the file to write\n"},
      {"   ", "Error: report needs the name of the file to write\n"},
      {missingFolder, "Error: could not write " + missingFolder + "\n"},
      {testing::TempDir(),
       "Error: could not write " + testing::TempDir() + "\n"},
  };
  for (const auto& c : cases) {
    cui.ClearCommandFailed();
    EXPECT_EQ(c.message, Command(cui, "report", c.parameters.c_str()));
    EXPECT_TRUE(cui.CommandFailed()) << c.parameters;
  }
  // A script being read is left as it was.
  const std::string script = testing::TempDir() + "report_script.txt";
  std::ofstream(script) << "elo\nreport " << script << "\n";
  cui.ClearCommandFailed();
  cui.GetRunContext().StartReading(FileIdentity::OfName(script));
  EXPECT_EQ("Error: the output would replace a file being read: " + script +
                "\n",
            Command(cui, "report", script.c_str()));
  cui.GetRunContext().StopReading();
  EXPECT_TRUE(cui.CommandFailed());
  EXPECT_EQ("elo\nreport " + script + "\n", ReadFile(script));
  std::remove(script.c_str());
  if (access("/dev/full", W_OK) == 0) {
    cui.ClearCommandFailed();
    EXPECT_EQ("Error: could not write /dev/full\n",
              Command(cui, "report", "/dev/full"));
    EXPECT_TRUE(cui.CommandFailed());
  }
}

// The settings of the page and its head line: the title, the players
// shown, the day (SOURCE_DATE_EPOCH when set), the program, the anchors.
TEST(ReportCommand, SettingsAndHeadLine) {
  CResultSet rs = RoundRobin();
  rs.Append(6, 0, 1);  // a newcomer with one game
  std::vector<std::string> names = Names(7);
  CEloRatingCUI cui(rs, names);
  Command(cui, "mm");
  EXPECT_EQ("Rating list", cui.ReportData().Summary.sTitle);
  EXPECT_EQ(7u, cui.ReportData().vRow.size());
  Command(cui, "title", "  My <list>  ");
  Command(cui, "mingames", "2");
  const std::string anchors = testing::TempDir() + "report_anchors.csv";
  std::ofstream(anchors) << "name,rating,sd\nP3,2800\nP1,2700,40\nP2,2600,0\n";
  Command(cui, "anchors", anchors.c_str());
  std::remove(anchors.c_str());
  setenv("SOURCE_DATE_EPOCH", "86399", 1);
  const CHtmlReportData data = cui.ReportData();
  const CHtmlReportSummary& s = data.Summary;
  EXPECT_EQ("My <list>", s.sTitle);
  EXPECT_EQ("1970-01-01", s.sDay);
  EXPECT_EQ(0u, s.sProgram.find("elorate "));
  EXPECT_GT(s.sProgram.size(), 8u);
  EXPECT_EQ("2 fixed (P3, P2), 1 loose (P1)", s.sAnchors);
  EXPECT_EQ("", s.sSource);  // neither files nor typed games
  EXPECT_EQ(2, s.MinGames);
  EXPECT_EQ(1, s.LeftOut);
  ASSERT_EQ(6u, data.vRow.size());
  for (const CHtmlReportRow& r : data.vRow) EXPECT_NE("P6", r.Row.Name);
  setenv("SOURCE_DATE_EPOCH", "86400", 1);
  EXPECT_EQ("1970-01-02", cui.ReportData().Summary.sDay);
  setenv("SOURCE_DATE_EPOCH", "soon", 1);  // not a number: today
  EXPECT_NE("1970-01-01", cui.ReportData().Summary.sDay);
  unsetenv("SOURCE_DATE_EPOCH");
  Command(cui, "source", "my games");
  EXPECT_EQ("my games", cui.ReportData().Summary.sSource);
}

// The page holds each player's games against each opponent, counted here
// from the games themselves; an opponent the page leaves out is named.
TEST(ReportCommand, HeadToHeadRowsOfThePlayersShown) {
  CResultSet rs = RoundRobin();
  rs.Append(6, 0, 2);  // the newcomer beats P0
  CEloRatingCUI cui(rs, Names(7));
  Command(cui, "mm");
  Command(cui, "mingames", "2");
  const CHtmlReportData data = cui.ReportData();
  const CHtmlReportHeadToHead& h2h = data.HeadToHead;
  ASSERT_EQ(data.vRow.size(), h2h.vvOpponent.size());
  EXPECT_NE(std::string::npos, h2h.sNote.find("approximate"));
  bool fNewcomerMet = false;
  for (size_t k = 0; k < data.vRow.size(); k++) {
    const int p = data.vRow[k].Row.Player;
    double previousElo = INFINITY;
    for (const CHtmlReportOpponent& o : h2h.vvOpponent[k]) {
      const std::string name =
          o.Row >= 0 ? data.vRow[size_t(o.Row)].Row.Name : o.Name;
      const int q = std::stoi(name.substr(1));
      double games = 0, won = 0, lost = 0;
      for (unsigned g = 0; g < rs.GetGames(); g++) {
        const int w = int(rs.GetWhite(g)), b = int(rs.GetBlack(g));
        if (!((w == p && b == q) || (w == q && b == p))) continue;
        const int score =
            w == p ? int(rs.GetResult(g)) : 2 - int(rs.GetResult(g));
        games++;
        won += score == 2;
        lost += score == 0;
      }
      SCOPED_TRACE(data.vRow[k].Row.Name + " against " + name);
      EXPECT_EQ(games, o.Games);
      EXPECT_EQ(won, o.Won);
      EXPECT_EQ(lost, o.Lost);
      EXPECT_EQ(games - won - lost, o.Drawn);
      EXPECT_EQ(q == 6, o.Row < 0);  // the newcomer is left out
      fNewcomerMet |= q == 6;
      const double elo = cui.GetModel().velo[size_t(q)];
      EXPECT_LE(elo, previousElo);  // the strongest first
      previousElo = elo;
      EXPECT_TRUE(std::isfinite(o.Sd) && o.Sd > 0);
      EXPECT_NEAR(std::erfc(-o.Diff / (o.Sd * std::sqrt(2.0))) / 2, o.Los,
                  1e-12);
    }
  }
  EXPECT_TRUE(fNewcomerMet);
}
