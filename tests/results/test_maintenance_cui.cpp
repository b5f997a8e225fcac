// Number format of the player table on big counts and on a stream whose
// format was changed before.
#include <gtest/gtest.h>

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
  const std::string header =
      "Num. Name            games   score \n";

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
