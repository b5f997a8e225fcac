// Number format of the player table on big counts and on a stream whose
// format was changed before.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

namespace {

std::string Players(CResultSet& rs, std::vector<std::string>& names,
                    std::ostringstream& out) {
  CResultSetCUI cui(rs, names);
  std::istringstream in;
  EXPECT_EQ(cui.ProcessCommand("players", "", in, out), 0);
  return out.str();
}

}  // namespace

TEST(MaintenancePlayersTable, CountsUseTheStreamPrecision) {
  // Player 0 wins 1,234,567 games and draws one against player 1.
  CResultSet rs;
  for (int i = 0; i < 1234567; i++) rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  std::vector<std::string> names = {"winner", "loser", "no games"};
  const std::string header = "Num. Name            games   score \n";

  std::ostringstream standard;
  EXPECT_EQ(Players(rs, names, standard),
            header +
                "   0 winner         1.23457e+06 1.23457e+06 \n"
                "   1 loser          1.23457e+06     0.5 \n"
                "   2 no games            0       0 \n");

  // A precision set beforehand is used and kept; a fixed notation set
  // beforehand is not used and comes back afterwards.
  std::ostringstream three;
  three.precision(3);
  three.setf(std::ios::fixed, std::ios::floatfield);
  EXPECT_EQ(Players(rs, names, three),
            header +
                "   0 winner         1.23e+06 1.23e+06 \n"
                "   1 loser          1.23e+06     0.5 \n"
                "   2 no games            0       0 \n");
  EXPECT_EQ(three.precision(), 3);
  EXPECT_EQ(three.flags() & std::ios::floatfield, std::ios::fixed);
}

// A refused connect whose output goes to a file: the failure removes the
// file's new contents, and the whole message, proposal included, still
// reaches standard error as one line.
TEST(MaintenanceConnect, RefusalIntoAFileReachesStandardErrorWhole) {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::temp_directory_path() /
      ("elorate_connect_" + std::to_string(std::random_device()()));
  CResultSet rs;
  rs.Append(0, 1, 2);
  std::vector<std::string> names = {"a", "b", "lone"};
  CResultSetCUI cui(rs, names);
  cui.SetPrompt(false);
  std::istringstream in("connect 2 >" + file.string() + "\n");
  std::ostringstream out;
  testing::internal::CaptureStderr();
  cui.EnterParseAndProcess(in, out, &out);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors,
            "Error: player 2 has no games; \"connect 0\" keeps the largest "
            "group (2 players)\n");
  EXPECT_TRUE(cui.CommandFailed());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(rs.GetGames(), 1u);
  fs::remove(file);
}
