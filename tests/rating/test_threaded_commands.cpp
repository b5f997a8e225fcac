// The commands that work on several threads (covariance, los, exactdist
// and the report's heat map) write the very same output, to the last
// digit, whatever the number of threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"
#include "support/RandomTournament.h"

namespace {

// Two groups that never met, of 230 and 29 players: several blocks of the
// covariance's matrices, several tasks of every command.
CResultSet TwoGroups() {
  CResultSet rs = RatedTournament(3, 230, 2500, 200, 32.8, 97.3);
  const CResultSet small = RatedTournament(4, 29, 300, 150, 20, 80);
  for (unsigned g = 0; g < small.GetGames(); g++)
    rs.Append(230 + small.GetWhite(g), 230 + small.GetBlack(g),
              small.GetResult(g));
  return rs;
}

std::vector<std::string> Names(int players) {
  std::vector<std::string> names;
  for (int i = 0; i < players; i++) names.push_back("E" + std::to_string(i));
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Everything a session of the parallel commands writes, numbers in full
// precision, on the given number of threads; with anchors from the file
// when one is named.
std::string Session(const CResultSet& rs, unsigned threads,
                    const std::string& anchors) {
  CEloRatingCUI cui(rs, Names(int(rs.GetPlayers())));
  PreciseCommand(cui, "threads", std::to_string(threads));
  std::string out;
  if (!anchors.empty()) out += PreciseCommand(cui, "anchors", anchors);
  out += PreciseCommand(cui, "mm");
  out += PreciseCommand(cui, "covariance");
  for (const char* format : {"text", "csv"}) {
    out += PreciseCommand(cui, "format", format);
    out += PreciseCommand(cui, "ratings");
    out += PreciseCommand(cui, "los", "0 40 5");
  }
  out += PreciseCommand(cui, "format", "text");
  out += PreciseCommand(cui, "los");
  out += PreciseCommand(cui, "resolution", "301");
  out += PreciseCommand(cui, "exactdist");
  out += PreciseCommand(cui, "ratings");
  const std::string page = testing::TempDir() + "threaded_report.html";
  out += PreciseCommand(cui, "report", page);
  out += ReadFile(page);
  std::remove(page.c_str());
  // Without the elapsed times (hh:mm:ss,cc), which differ from run to run.
  static const std::regex time("[0-9]{2,}:[0-9]{2}:[0-9]{2},[0-9]{2}");
  return std::regex_replace(out, time, "HH:MM:SS,cc");
}

TEST(ThreadedCommands, SameOutputOnAnyNumberOfThreads) {
  const CResultSet rs = TwoGroups();
  const std::string anchors = testing::TempDir() + "threaded_anchors.csv";
  std::ofstream(anchors) << "name,rating,sd\nE5,2800\nE240,2500,50\n";
  for (const std::string& file : {std::string(), anchors}) {
    SCOPED_TRACE(file.empty() ? "no anchors" : "anchors");
    const std::string one = Session(rs, 1, file);
    // The heat map was drawn, not left out.
    ASSERT_EQ(std::string::npos, one.find("Not computed")) << one;
    for (unsigned threads : {2u, 7u})
      EXPECT_EQ(one, Session(rs, threads, file)) << threads << " threads";
  }
  std::remove(anchors.c_str());
}

}  // namespace
