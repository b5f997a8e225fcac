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
  CResultSet many;
  const int players = 10001;
  for (int i = 0; i + 1 < players; i++) many.Append(i, i + 1, i % 3);
  CEloRatingCUI big(many, Names(players));
  EXPECT_NE("", Command(big, "covariance"));  // refused
  const CHtmlReportData data = big.ReportData();
  EXPECT_EQ(size_t(players), data.vRow.size());
  EXPECT_TRUE(data.Los.vRow.empty());
  EXPECT_NE(std::string::npos, data.Los.sNote.find("10001 players"));

  CResultSet none;
  CEloRatingCUI empty(none, {});
  EXPECT_TRUE(empty.ReportData().vRow.empty());
  EXPECT_TRUE(empty.ReportData().Los.vRow.empty());
  EXPECT_FALSE(empty.ReportData().Los.sNote.empty());
}

// Writing the report computes its own covariance: what the list, the
// intervals and the los table show afterwards is what they showed before.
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
