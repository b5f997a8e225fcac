#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

// Four players whose games leave every rating finite even without a prior.
CResultSet Cycle() {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 2, 2);
  rs.Append(2, 0, 2);
  rs.Append(0, 3, 1);
  rs.Append(3, 1, 2);
  rs.Append(2, 3, 2);
  rs.Append(1, 0, 1);
  rs.Append(3, 2, 0);
  return rs;
}

const std::vector<std::string> CycleNames = {"P0", "P1", "P2", "P3"};

std::vector<double> FitWithPrior(const CResultSet& rs, float prior) {
  CCondensedResults crs(rs);
  crs.AddPrior(prior);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 0.00001);
  return bt.velo;
}

void ExpectRatingsNear(const std::vector<double>& expected,
                       const std::vector<double>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_NEAR(expected[i], actual[i], 1e-3) << "player " << i;
}

// The prior command moves the virtual draws by the difference to the new
// value, so a fit afterwards sees exactly the new prior.
TEST(EloRatingPrior, FitSeesTheNewPriorOnly) {
  CResultSet rs = Cycle();
  for (float prior : {0.0f, 3.0f, 0.5f}) {
    CEloRatingCUI cui(rs, CycleNames);
    std::ostringstream text;
    text << prior;
    Command(cui, "prior", text.str().c_str());
    Command(cui, "mm");
    ExpectRatingsNear(FitWithPrior(rs, prior), cui.GetModel().velo);
  }
}

// ELOstat rates real games only but puts the prior back afterwards, and it
// shows ratings unscaled.
TEST(EloRatingElostat, PriorIsBackAndScaleIsOne) {
  CResultSet rs = Cycle();
  CEloRatingCUI cui(rs, CycleNames);
  Command(cui, "mm");
  EXPECT_NE("1\n", Command(cui, "scale"));
  Command(cui, "elostat");
  EXPECT_EQ("1\n", Command(cui, "scale"));
  Command(cui, "mm");
  ExpectRatingsNear(FitWithPrior(rs, 2), cui.GetModel().velo);
}

// A player without games shows 0.0 games and no opponents in details and
// never appears in ratings, though he still holds a place in the full rank.
TEST(EloRatingListings, PlayerWithoutGames) {
  CResultSet rs;
  rs.Append(0, 2, 2);
  rs.Append(2, 0, 1);
  CEloRatingCUI cui(rs, {"A", "B", "C"});
  Command(cui, "elo", "0 100");
  Command(cui, "elo", "2 -100");

  EXPECT_EQ(
      "   1 A      100   2.0 (  1.5 :   0.5) \n"
      "                  2.0 (  1.5 :   0.5) C     -100\n"
      "   2 B        0   0.0 (  0.0 :   0.0) \n"
      "   3 C     -100   2.0 (  0.5 :   1.5) \n"
      "                  2.0 (  0.5 :   1.5) A      100\n",
      Command(cui, "details"));

  std::string full = Command(cui, "ratings", "1 /dev/null 1");
  EXPECT_EQ(std::string::npos, full.find(" B "));
  EXPECT_NE(std::string::npos, full.find("\n   1 A "));
  EXPECT_NE(std::string::npos, full.find("\n   3 C "));
}

// A name that two players share anchors the one with the lower number.
TEST(EloRatingOffset, SharedNameAnchorsTheLowerNumber) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 2, 2);
  CEloRatingCUI cui(rs, {"Twin", "Other", "Twin"});
  Command(cui, "elo", "0 10");
  Command(cui, "elo", "2 30");
  EXPECT_EQ("", Command(cui, "offset", "100 Twin"));
  EXPECT_EQ("90\n", Command(cui, "offset"));
}

// Both listings leave the stream's number format as they found it, whatever
// it was.
TEST(EloRatingListings, StreamFormatIsRestored) {
  CResultSet rs = Cycle();
  CEloRatingCUI cui(rs, CycleNames);
  Command(cui, "mm");
  for (const char* command : {"ratings", "details"}) {
    std::istringstream in;
    std::ostringstream out;
    out << std::scientific << std::left;
    out.precision(3);
    cui.ProcessCommand(command, "", in, out);
    EXPECT_EQ(std::ios::scientific, out.flags() & std::ios::floatfield);
    EXPECT_EQ(std::ios::left, out.flags() & std::ios::adjustfield);
    EXPECT_EQ(3, out.precision());
  }
}

// Every error a rating command writes marks the command as failed; the
// same commands with sound parameters do not.
TEST(EloRatingErrors, MarkTheCommandAsFailed) {
  CResultSet rs = Cycle();
  struct {
    const char* setup;  // a parameter command run first, or ""
    const char* command;
    const char* parameters;
    bool fFails;
  } cases[] = {
      {"", "elo", "4", true},
      {"", "elo", "3 10", false},
      {"", "offset", "10 Nobody", true},
      {"", "offset", "10 P2", false},
      {"", "plotres", "-3", true},
      {"", "plotres", "10 0", true},
      {"", "plotres", "10 300", false},
      {"", "plotdraw", "0", true},
      {"", "resolution", "0", true},
      {"resolution 101", "plotdraw", "1 1000", false},
      {"", "pairstats", "2 2", true},
      {"", "pairstats", "0 1", false},
      {"", "confidence", "2", true},
      {"", "prior", "-3", true},
      {"", "mm", "1x", true},
      {"confidence 0.9", "covariance", "", false},
      {"", "exactdist", "7", true},
      {"maxelo -5000", "advdist", "", true},
      {"maxelo -100", "drawdist", "", true},
      {"maxelo 4500", "drawdist", "", false},
      {"resolution 11", "jointdist", "", false},
      {"resolution 1000000", "jointdist", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.setup << " / " << c.command << " " << c.parameters);
    CEloRatingCUI cui(rs, CycleNames);
    if (*c.setup) {
      std::istringstream setup(c.setup);
      std::string word, value;
      setup >> word >> value;
      Command(cui, word.c_str(), value.c_str());
    }
    cui.ClearCommandFailed();
    const std::string out = Command(cui, c.command, c.parameters, "x\n");
    EXPECT_EQ(c.fFails, cui.CommandFailed()) << out;
  }
}

// A fit on a set without games leaves the draw Elo and the scale NaN.
// Asked for, each is shown as it is, and that is no failure; a value given
// is still checked against the range, and a refused one changes nothing.
TEST(EloRatingSettings, GetterShowsTheValueHeldEvenOutOfRange) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  std::string errors;
  PreciseCommandCapturingErrors(cui, "mm", "0 1", errors);
  for (const char* setting : {"drawelo", "scale"}) {
    SCOPED_TRACE(setting);
    cui.ClearCommandFailed();
    const std::string shown = Command(cui, setting);
    EXPECT_FALSE(cui.CommandFailed()) << shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::isnan(std::strtod(shown.c_str(), nullptr))) << shown;
    EXPECT_EQ('\n', shown.back());

    const std::string refused = Command(cui, setting, "-1");
    EXPECT_TRUE(cui.CommandFailed());
    EXPECT_NE(std::string::npos, refused.find("Error: ")) << refused;
    EXPECT_EQ(shown, Command(cui, setting));
  }
  EXPECT_TRUE(std::isnan(cui.GetModel().eloDraw));
}

}  // namespace
