// The bootstrap and seed commands of the rating interface: what they refuse,
// the intervals they leave, and their independence of the threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model/Bootstrap.h"
#include "rating/CEloRatingCUI.h"
#include "report/CHtmlReport.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

// Colour-swapped pairs among six players from a small generator, each pair
// with its round; a few games unpaired.
struct CPairedEvent {
  CResultSet rs;
  std::vector<std::string> names;
  explicit CPairedEvent(int pairs) {
    for (int p = 0; p < 6; p++) names.push_back("P" + std::to_string(p));
    unsigned x = 77;
    auto next = [&x](unsigned n) {
      x = x * 1103515245u + 12345u;
      return (x >> 8) % n;
    };
    for (int k = 0; k < pairs; k++) {
      const unsigned a = next(6), b = (a + 1 + next(5)) % 6;
      const unsigned bias = a < b ? 1 : 0;  // the lower numbers are stronger
      rs.Append(a, b, std::min(2u, next(3) + bias), uint32_t(k + 1));
      rs.Append(b, a, std::min(2u, next(3) + 1 - bias), uint32_t(k + 1));
    }
    for (int g = 0; g < 5; g++) rs.Append(unsigned(g), unsigned(g + 1), 1);
  }
};

bool AllZero(const std::vector<double>& v) {
  for (double x : v)
    if (x != 0) return false;
  return true;
}

TEST(BootstrapCommand, UnfittedModelIsRefusedUnchanged) {
  CPairedEvent e(40);
  CEloRatingCUI cui(e.rs, e.names);
  Command(cui, "elo", "0 50");  // a rating set by hand is no fit
  EXPECT_EQ(
      "Error: the ratings have not been fitted yet (mm or elostat fits them)\n",
      Command(cui, "bootstrap", "20"));
  EXPECT_TRUE(AllZero(cui.GetLower()));
  EXPECT_TRUE(AllZero(cui.GetUpper()));
  EXPECT_EQ("", cui.ReportData().Summary.sIntervalMethod);
}

TEST(BootstrapCommand, RefusesBadCountsAndSeeds) {
  CPairedEvent e(40);
  CEloRatingCUI cui(e.rs, e.names);
  Command(cui, "mm");
  const std::vector<double> vLower = cui.GetLower();
  for (const char* bad : {"0", "-3", "1000001", "many"})
    EXPECT_EQ(0u, Command(cui, "bootstrap", bad).find("Error: ")) << bad;
  for (const char* bad : {"-1", "4294967296", "x"})
    EXPECT_EQ(0u, Command(cui, "seed", bad).find("Error: ")) << bad;
  EXPECT_EQ("0\n", Command(cui, "seed"));
  EXPECT_EQ("4294967295\n", Command(cui, "seed", "4294967295"));
  EXPECT_EQ("4294967295\n", Command(cui, "seed"));
  EXPECT_EQ(vLower, cui.GetLower());
}

// The list after a bootstrap, numbers in full.
std::string BootstrapList(int threads, const std::string& seed,
                          const std::string& fit = "mm 1 1") {
  CPairedEvent e(60);
  CEloRatingCUI cui(e.rs, e.names);
  Command(cui, "threads", std::to_string(threads));
  const size_t blank = fit.find(' ');
  Command(cui, fit.substr(0, blank),
          blank == std::string::npos ? "" : fit.substr(blank + 1));
  Command(cui, "seed", seed);
  Command(cui, "bootstrap", "250");
  Command(cui, "format", "csv");
  return PreciseCommand(cui, "ratings");
}

TEST(BootstrapCommand, SameIntervalsOnAnyNumberOfThreads) {
  const std::string one = BootstrapList(1, "5");
  EXPECT_EQ(one, BootstrapList(2, "5"));
  EXPECT_EQ(one, BootstrapList(7, "5"));
  EXPECT_NE(one, BootstrapList(7, "1000"));  // the seed matters
  const std::string elostat = BootstrapList(1, "5", "elostat");
  EXPECT_EQ(elostat, BootstrapList(7, "5", "elostat"));
}

// The intervals are the bootstrap's distances around the fitted ratings,
// on the displayed scale, and stay the current ones for los.
TEST(BootstrapCommand, IntervalsAreTheResamplesQuantiles) {
  CPairedEvent e(60);
  CEloRatingCUI cui(e.rs, e.names);
  Command(cui, "confidence", "0.8");
  Command(cui, "mm", "0 1");
  Command(cui, "seed", "9");
  Command(cui, "bootstrap", "120");

  CRefitSettings settings;
  settings.fDraw = 1;
  settings.Prior = 2;
  settings.eloAdvantage = cui.GetModel().eloAdvantage;
  CBootstrap bootstrap(e.rs, settings, 9, 120);
  bootstrap.RunNext(120, 1);
  const std::vector<double> vFitted = RefitRatings(e.rs, settings).vRating;
  const CBootstrapIntervals expected = bootstrap.Intervals(vFitted, 0.8);
  const CHtmlReportData data = cui.ReportData();
  EXPECT_NE(std::string::npos, data.Summary.sIntervalMethod.find("bootstrap"));
  EXPECT_EQ(0.8, data.Summary.Confidence);
  ASSERT_EQ(6u, data.vRow.size());
  for (const CHtmlReportRow& r : data.vRow) {
    const int p = r.Row.Player;
    EXPECT_NEAR(vFitted[p], r.Row.Elo, 1e-6) << p;
    EXPECT_NEAR(expected.vLower[p], r.Row.Minus, 1e-6) << p;
    EXPECT_NEAR(expected.vUpper[p], r.Row.Plus, 1e-6) << p;
    EXPECT_GT(r.Row.Minus + r.Row.Plus, 0) << p;
  }
  const std::vector<double> vLower = cui.GetLower();
  Command(cui, "los");
  EXPECT_EQ(vLower, cui.GetLower());
}

// The distances shown for each player, by player number.
struct CShownIntervals {
  std::vector<double> vMinus, vPlus;
  explicit CShownIntervals(const CEloRatingCUI& cui)
      : vMinus(cui.GetLower().size()), vPlus(cui.GetLower().size()) {
    for (const CHtmlReportRow& r : cui.ReportData().vRow) {
      vMinus[size_t(r.Row.Player)] = r.Row.Minus;
      vPlus[size_t(r.Row.Player)] = r.Row.Plus;
    }
  }
};

// A scale set after the fit stretches the fitted ratings and the
// resamples' alike: the distances grow by its ratio to the fit's scale.
TEST(BootstrapCommand, ScaleSetAfterTheFitStretchesTheIntervals) {
  CPairedEvent e(60);
  CEloRatingCUI cui(e.rs, e.names);
  Command(cui, "mm", "0 1");
  Command(cui, "bootstrap", "80");
  const CShownIntervals fitScale(cui);
  const double ratio = 1 / std::stod(Command(cui, "scale"));
  Command(cui, "scale", "1");
  Command(cui, "bootstrap", "80");
  const CShownIntervals unitScale(cui);
  for (size_t p = 0; p < e.names.size(); p++) {
    EXPECT_GT(fitScale.vMinus[p], 1) << p;
    EXPECT_GT(fitScale.vPlus[p], 1) << p;
    EXPECT_NEAR(ratio * fitScale.vMinus[p], unitScale.vMinus[p], 1e-3) << p;
    EXPECT_NEAR(ratio * fitScale.vPlus[p], unitScale.vPlus[p], 1e-3) << p;
  }
}

// Anchors of the rating interface from the lines of a temporary file.
void SetAnchors(CEloRatingCUI& cui, const char* lines) {
  const std::string anchors = testing::TempDir() + "bootstrap_anchors.csv";
  FILE* file = std::fopen(anchors.c_str(), "w");
  ASSERT_NE(nullptr, file);
  std::fputs(lines, file);
  std::fclose(file);
  Command(cui, "anchors", anchors);
  std::remove(anchors.c_str());
}

TEST(BootstrapCommand, FixedAnchorIsKnownExactly) {
  CPairedEvent e(60);
  CEloRatingCUI cui(e.rs, e.names);
  SetAnchors(cui, "P3,2000\n");
  Command(cui, "mm");
  Command(cui, "bootstrap", "60");
  EXPECT_NEAR(0, cui.GetLower()[3], 1e-9);
  EXPECT_NEAR(0, cui.GetUpper()[3], 1e-9);
  for (int p : {0, 1, 2, 4, 5})
    EXPECT_GT(cui.GetLower()[p] + cui.GetUpper()[p], 1) << p;
}

// An anchor with one game is missing from about a third of the resamples:
// those do not place the others, whose ratings there (around 0, far from
// the anchor's 2000) must not count. The draw with the anchor holds P0
// near him whatever the resample; the others move around P0.
TEST(BootstrapCommand, ResamplesWithoutTheAnchorPlaceNobody) {
  CPairedEvent e(60);
  e.names.push_back("Rare");
  e.rs.Append(6, 0, 1);
  CEloRatingCUI cui(e.rs, e.names);
  SetAnchors(cui, "Rare,2000\n");
  Command(cui, "mm");
  Command(cui, "bootstrap", "100");
  const CShownIntervals shown(cui);
  for (size_t p = 1; p < 6; p++) {
    EXPECT_GT(shown.vMinus[p], 1) << p;
    EXPECT_LT(shown.vMinus[p], 500) << p;
    EXPECT_LT(shown.vPlus[p], 500) << p;
  }
}

}  // namespace
