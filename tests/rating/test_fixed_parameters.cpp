// The warnings of mm when the draw Elo or the advantage it keeps fixed does
// not fit the games, on generated tournaments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"
#include "support/RandomTournament.h"

namespace {

const char* const Remedy = "; \"mm 1 1\" fits the advantage and the draw Elo\n";

std::vector<std::string> Names(int players) {
  std::vector<std::string> names;
  for (int p = 0; p < players; p++) names.push_back("P" + std::to_string(p));
  return names;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", 100 * share);
  return text;
}

std::string Shown(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The observed and expected shares of draws and of White's points, summed
// here over the games from the fitted ratings and the model's formula.
struct CShares {
  double Draws = 0, Score = 0, ExpectedDraws = 0, ExpectedScore = 0;
};

CShares SharesOf(const CResultSet& rs, const CBradleyTerry& model) {
  CShares s;
  const double A = model.eloAdvantage, D = model.eloDraw;
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    const double delta =
        model.velo[rs.GetWhite(g)] - model.velo[rs.GetBlack(g)];
    const double pw = 1 / (1 + std::pow(10, (D - A - delta) / 400));
    const double pl = 1 / (1 + std::pow(10, (D + A + delta) / 400));
    s.ExpectedDraws += 1 - pw - pl;
    s.ExpectedScore += pw + (1 - pw - pl) / 2;
    s.Draws += rs.GetResult(g) == 1;
    s.Score += rs.GetResult(g) / 2.0;
  }
  const double n = rs.GetGames();
  s.Draws /= n;
  s.Score /= n;
  s.ExpectedDraws /= n;
  s.ExpectedScore /= n;
  return s;
}

std::string DrawWarning(const CResultSet& rs, const CBradleyTerry& model) {
  const CShares s = SharesOf(rs, model);
  return "Warning: " + Percent(s.Draws) + " of the games are draws; with " +
         "draw Elo " + Shown(model.eloDraw) + " the model expects " +
         Percent(s.ExpectedDraws) + Remedy;
}

std::string WhiteWarning(const CResultSet& rs, const CBradleyTerry& model) {
  const CShares s = SharesOf(rs, model);
  return "Warning: White scores " + Percent(s.Score) + " of the points; " +
         "with advantage " + Shown(model.eloAdvantage) + " the model expects " +
         Percent(s.ExpectedScore) + Remedy;
}

std::string ErrorsOf(CEloRatingCUI& cui, const char* command,
                     const char* parameters = "") {
  std::string errors;
  PreciseCommandCapturingErrors(cui, command, parameters, errors);
  return errors;
}

// Engine-like games, three quarters drawn: the default draw Elo expects
// about a quarter, and says so while it is kept; fitted, it is quiet.
TEST(FixedParameterWarnings, DrawsAgainstAFixedDrawElo) {
  const CResultSet rs = RatedTournament(11, 20, 3000, 60, 32.8, 338);
  CEloRatingCUI cui(rs, Names(20));
  EXPECT_EQ(DrawWarning(rs, cui.GetModel()), ErrorsOf(cui, "mm"));
  const CShares s = SharesOf(rs, cui.GetModel());
  EXPECT_NEAR(0.75, s.Draws, 0.03);
  EXPECT_NEAR(0.27, s.ExpectedDraws, 0.03);
  EXPECT_EQ(DrawWarning(rs, cui.GetModel()), ErrorsOf(cui, "mm", "1 0"));
  EXPECT_EQ("", ErrorsOf(cui, "mm", "0 1"));
  EXPECT_EQ("", ErrorsOf(cui, "mm", "1 1"));
  // A draw Elo set by hand is shown as drawelo shows it.
  Command(cui, "drawelo", "150");
  const std::string errors = ErrorsOf(cui, "mm");
  EXPECT_NE(std::string::npos, errors.find("with draw Elo 150 the model"));
  EXPECT_EQ(DrawWarning(rs, cui.GetModel()), errors);
}

// Games drawn as often as the default draw Elo expects, a quarter: no
// warning, and none from elostat on the engine-like games either.
TEST(FixedParameterWarnings, QuietWhenTheDefaultsFitAndForElostat) {
  const CResultSet usual = RatedTournament(12, 20, 3000, 60, 32.8, 97.3);
  CEloRatingCUI cui(usual, Names(20));
  EXPECT_EQ("", ErrorsOf(cui, "mm"));
  EXPECT_NEAR(0.27, SharesOf(usual, cui.GetModel()).Draws, 0.03);

  const CResultSet drawish = RatedTournament(11, 20, 3000, 60, 32.8, 338);
  CEloRatingCUI elostat(drawish, Names(20));
  EXPECT_EQ("", ErrorsOf(elostat, "elostat"));
}

// White far ahead of the default advantage: said while the advantage is
// kept, also when the draw Elo is fitted; quiet once the advantage is.
TEST(FixedParameterWarnings, WhiteScoreAgainstAFixedAdvantage) {
  const CResultSet rs = RatedTournament(13, 20, 3000, 100, 150, 97.3);
  CEloRatingCUI cui(rs, Names(20));
  std::string errors = ErrorsOf(cui, "mm");
  EXPECT_NE(std::string::npos, errors.find(WhiteWarning(rs, cui.GetModel())))
      << errors;
  const CShares s = SharesOf(rs, cui.GetModel());
  EXPECT_GT(s.Score - s.ExpectedScore, 0.05);
  EXPECT_EQ(WhiteWarning(rs, cui.GetModel()), ErrorsOf(cui, "mm", "0 1"));
  EXPECT_EQ(std::string::npos, ErrorsOf(cui, "mm", "1 0").find("White scores"));
  EXPECT_EQ("", ErrorsOf(cui, "mm", "1 1"));
}

}  // namespace
