// The diagnostic commands of the rating interface, checked against sums
// and fits written out here from the games themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "rating/CEloRatingCUI.h"
#include "results/CResultSet.h"
#include "support/CommandOutput.h"

namespace {

const double A = 32.8;  // default advantage
const double D = 97.3;  // default draw Elo

std::vector<double> Numbers(const std::string& line) {
  std::vector<double> v;
  std::istringstream is(line);
  for (double x; is >> x;) v.push_back(x);
  return v;
}

double Win(double delta) {
  return 1 / (1 + std::pow(10.0, (D - A - delta) / 400));
}
double Loss(double delta) {
  return 1 / (1 + std::pow(10.0, (D + A + delta) / 400));
}
double Draw(double delta) { return 1 - Win(delta) - Loss(delta); }
double ProbabilityOf(int result, double delta) {
  return result == 0 ? Loss(delta) : result == 1 ? Draw(delta) : Win(delta);
}

// Players get fixed ratings; the games are spread by a small generator.
struct CFixture {
  CResultSet rs;
  std::vector<std::string> names;
  std::vector<double> elo;

  void Rate(CEloRatingCUI& cui) const {
    for (size_t p = 0; p < elo.size(); p++) {
      std::ostringstream text;
      text.precision(17);
      text << p << " " << elo[p];
      PreciseCommand(cui, "elo", text.str());
    }
  }
  double Delta(unsigned g) const {
    return elo[rs.GetWhite(g)] - elo[rs.GetBlack(g)];
  }
};

CFixture MixedGames(int players, int games) {
  CFixture f;
  for (int p = 0; p < players; p++) {
    f.names.push_back("P" + std::to_string(p));
    f.elo.push_back(std::sqrt(double(p)) * 160 - 300);
  }
  unsigned x = 12345;
  auto next = [&x](unsigned n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  };
  for (int g = 0; g < games; g++) {
    unsigned w = next(players), b = next(players - 1);
    if (b >= w) b++;
    f.rs.Append(w, b, next(3));
  }
  return f;
}

////////////////////////////////////////////////////////////////////////////
// p and likelihood
////////////////////////////////////////////////////////////////////////////

TEST(DiagnosticsP, WritesItsParametersAndTheModelsProbability) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  struct {
    const char* parameters;
    double w, b;
    int r;
  } cases[] = {
      {"", 0, 0, 0},
      {"0 0 1", 0, 0, 1},
      {"0 0 2", 0, 0, 2},
      {"150 -20.5 2", 150, -20.5, 2},
      {"-80 300 0", -80, 300, 0},
      {"10 20 7", 10, 20, 7},
      {"250", 250, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameters);
    std::vector<std::string> lines =
        Lines(PreciseCommand(cui, "p", c.parameters));
    ASSERT_EQ(4u, lines.size()) << c.parameters;
    ASSERT_EQ(0u, lines[0].find("White Elo: "));
    ASSERT_EQ(0u, lines[1].find("Black Elo: "));
    EXPECT_EQ(c.w, std::stod(lines[0].substr(11)));
    EXPECT_EQ(c.b, std::stod(lines[1].substr(11)));
    EXPECT_EQ("Result: " + std::to_string(c.r), lines[2]);
    EXPECT_NEAR(ProbabilityOf(c.r, c.w - c.b), std::stod(lines[3]), 1e-14)
        << c.parameters;
  }
}

TEST(DiagnosticsP, ThreeResultsSumToOneAndFollowTheParameters) {
  CResultSet rs;
  CEloRatingCUI cui(rs, {});
  for (const char* delta : {"0 0", "120 -35", "-400 10"}) {
    double sum = 0;
    for (int r = 0; r < 3; r++)
      sum += std::stod(Lines(PreciseCommand(
          cui, "p", std::string(delta) + " " + std::to_string(r)))[3]);
    EXPECT_NEAR(1.0, sum, 1e-15) << delta;
  }
  // Without advantage and draw Elo there are no draws.
  PreciseCommand(cui, "advantage", "0");
  PreciseCommand(cui, "drawelo", "0");
  EXPECT_EQ(0.0, std::stod(Lines(PreciseCommand(cui, "p", "0 0 1"))[3]));
  EXPECT_NEAR(0.5, std::stod(Lines(PreciseCommand(cui, "p", "0 0 2"))[3]),
              1e-15);
}

// With no virtual draws the log-likelihood is the sum over the games of the
// logarithm of each result's probability.
TEST(DiagnosticsLikelihood, IsTheSumOverTheGames) {
  CFixture f = MixedGames(6, 40);
  f.rs.Append(2, 2, 1);  // a game against himself counts once too
  CEloRatingCUI cui(f.rs, f.names);
  PreciseCommand(cui, "prior", "0");
  f.Rate(cui);
  double expected = 0;
  for (unsigned g = 0; g < f.rs.GetGames(); g++)
    expected += std::log(ProbabilityOf(int(f.rs.GetResult(g)), f.Delta(g)));
  EXPECT_NEAR(expected, std::stod(PreciseCommand(cui, "likelihood")), 1e-6);

  CResultSet empty;
  CEloRatingCUI none(empty, {});
  EXPECT_EQ("0\n", PreciseCommand(none, "likelihood"));
}

////////////////////////////////////////////////////////////////////////////
// plotres
////////////////////////////////////////////////////////////////////////////

// The twenty columns of every interval, computed from the games.
std::vector<std::vector<double>> ExpectedPlot(const CFixture& f, int intervals,
                                              double M, double confidence) {
  struct Sums {
    double c = 0, delta = 0, W = 0, Dr = 0, L = 0, pl = 0, pd = 0, pw = 0,
           logistic = 0;
  };
  std::vector<Sums> s(intervals);
  for (unsigned g = 0; g < f.rs.GetGames(); g++) {
    double d = f.Delta(g);
    if (d <= -M || d >= M) continue;
    Sums& k = s[int((d + M) * intervals / (2 * M))];
    k.c++;
    k.delta += d;
    int r = int(f.rs.GetResult(g));
    (r == 2 ? k.W : r == 1 ? k.Dr : k.L)++;
    k.pl += Loss(d);
    k.pd += Draw(d);
    k.pw += Win(d);
    k.logistic += 1 / (1 + std::pow(10.0, -(d + A) / 400));
  }
  double sumWL = 0, sumD2 = 0, sumD = 0;
  for (const Sums& k : s)
    if (k.c > 0) {
      sumWL += k.W / k.c * k.L / k.c;
      sumD2 += k.Dr / k.c * k.Dr / k.c;
      sumD += k.Dr / k.c;
    }
  double z = NormInv(confidence);
  std::vector<std::vector<double>> rows;
  for (const Sums& k : s) {
    if (k.c == 0) continue;
    double Lf = k.L / k.c, Df = k.Dr / k.c, Wf = k.W / k.c;
    double eL = z * std::sqrt(Lf * (1 - Lf) / k.c);
    double eD = z * std::sqrt(Df * (1 - Df) / k.c);
    double eW = z * std::sqrt(Wf * (1 - Wf) / k.c);
    rows.push_back({k.delta / k.c,
                    k.c,
                    Lf,
                    Df,
                    Wf,
                    Wf + Df / 2,
                    k.pl / k.c,
                    k.pd / k.c,
                    k.pw / k.c,
                    (k.pw + k.pd / 2) / k.c,
                    k.logistic / k.c,
                    Lf - eL,
                    Df - eD,
                    Wf - eW,
                    Lf + eL,
                    Df + eD,
                    Wf + eW,
                    sumWL > 0 ? Lf * Wf / sumWL : 0,
                    sumD2 > 0 ? Df * Df / sumD2 : 0,
                    sumD > 0 ? Df / sumD : 0});
  }
  return rows;
}

void ExpectPlot(const std::vector<std::vector<double>>& expected,
                const std::string& text) {
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(expected.size(), lines.size());
  for (size_t k = 0; k < lines.size(); k++) {
    ASSERT_EQ(' ', lines[k].back()) << "every number is followed by a space";
    std::vector<double> actual = Numbers(lines[k]);
    ASSERT_EQ(20u, actual.size()) << lines[k];
    for (size_t c = 0; c < 20; c++)
      EXPECT_NEAR(expected[k][c], actual[c], 1e-9)
          << "line " << k << ", column " << c + 1;
  }
}

TEST(DiagnosticsPlotres, MatchesTheIntervalsComputedFromTheGames) {
  CFixture f = MixedGames(12, 600);
  CEloRatingCUI cui(f.rs, f.names);
  f.Rate(cui);
  ExpectPlot(ExpectedPlot(f, 21, 500, 0.95), PreciseCommand(cui, "plotres"));
  ExpectPlot(ExpectedPlot(f, 7, 250, 0.95),
             PreciseCommand(cui, "plotres", "7 250"));
  PreciseCommand(cui, "confidence", "0.8");
  ExpectPlot(ExpectedPlot(f, 40, 900, 0.8),
             PreciseCommand(cui, "plotres", "40 900"));
}

// Games exactly M apart lie outside (-M, M); an interval of draws only has
// no spread for wins and losses; with no wins anywhere the shares of
// wins times losses are 0.
TEST(DiagnosticsPlotres, EndsOfTheRangeAndIntervalsOfDrawsOnly) {
  CFixture f;
  f.names = {"A", "B", "C", "E"};
  f.elo = {250, -250, 0, 100};
  f.rs.Append(0, 1, 2);  // +500: left out
  f.rs.Append(1, 0, 0);  // -500: left out
  f.rs.Append(2, 3, 1);  // -100
  f.rs.Append(3, 2, 1);  // +100
  f.rs.Append(3, 2, 0);  // +100
  CEloRatingCUI cui(f.rs, f.names);
  f.Rate(cui);
  std::vector<std::string> lines = Lines(PreciseCommand(cui, "plotres"));
  ASSERT_EQ(2u, lines.size());
  std::vector<double> drawsOnly = Numbers(lines[0]);
  EXPECT_EQ(-100, drawsOnly[0]);
  EXPECT_EQ(1, drawsOnly[1]);
  for (int c : {3, 5, 12, 14, 15, 17, 18}) EXPECT_EQ(0, drawsOnly[c - 1]) << c;
  EXPECT_EQ(1, drawsOnly[4 - 1]);
  EXPECT_EQ(2, Numbers(lines[1])[1]);
  ExpectPlot(ExpectedPlot(f, 21, 500, 0.95), PreciseCommand(cui, "plotres"));
}

// Each game in an interval of its own, whatever the number of intervals:
// the huge ones are kept sparse and still come out in order.
TEST(DiagnosticsPlotres, HugeNumberOfIntervals) {
  CFixture f = MixedGames(12, 300);
  CEloRatingCUI cui(f.rs, f.names);
  f.Rate(cui);
  for (int intervals : {100000, INT_MAX}) {
    std::string text =
        PreciseCommand(cui, "plotres", std::to_string(intervals));
    std::vector<std::string> lines = Lines(text);
    ASSERT_FALSE(lines.empty());
    double previous = -1e9, games = 0;
    for (const std::string& line : lines) {
      std::vector<double> v = Numbers(line);
      EXPECT_LT(previous, v[0]);
      previous = v[0];
      games += v[1];
    }
    double inside = 0;
    for (unsigned g = 0; g < f.rs.GetGames(); g++)
      inside += std::fabs(f.Delta(g)) < 500;
    EXPECT_EQ(inside, games) << intervals;
  }
  ExpectPlot(ExpectedPlot(f, 100000, 500, 0.95),
             PreciseCommand(cui, "plotres", "100000"));
}

TEST(DiagnosticsPlotres, DegenerateParameters) {
  CFixture f = MixedGames(5, 50);
  CEloRatingCUI cui(f.rs, f.names);
  f.Rate(cui);
  // No intervals: nothing is written, whatever the range.
  for (const char* none : {"0", "0 0", "0 -50"})
    EXPECT_EQ("", PreciseCommand(cui, "plotres", none)) << none;
  EXPECT_EQ("Error: the number of intervals must not be negative\n",
            PreciseCommand(cui, "plotres", "-3"));
  for (const char* M : {"10 0", "10 -50"})
    EXPECT_EQ("Error: the maximum rating difference must be positive\n",
              PreciseCommand(cui, "plotres", M))
        << M;
  // However wide the range, the games fall in the middle interval.
  std::vector<std::string> lines =
      Lines(PreciseCommand(cui, "plotres", "21 1e308"));
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(50, Numbers(lines[0])[1]);
  // Text that is no number is refused, whichever parameter it stands for.
  EXPECT_EQ("Error: \"x\" is not an integer (parameter i)\n",
            PreciseCommand(cui, "plotres", "x 100"));
  EXPECT_EQ("Error: \"2.5\" is not an integer (parameter i)\n",
            PreciseCommand(cui, "plotres", "2.5"));
  for (const char* M : {"inf", "nan", "abc"})
    EXPECT_EQ(std::string("Error: \"") + M +
                  "\" is not a number (parameter M)\n",
              PreciseCommand(cui, "plotres", (std::string("10 ") + M).c_str()))
        << M;
}

////////////////////////////////////////////////////////////////////////////
// plotdraw
////////////////////////////////////////////////////////////////////////////

// 250 games kept out of 300 with n = 100: two groups, the 50 games of
// lowest key unused. The keys are the sums of the players' ratings.
TEST(DiagnosticsPlotdraw, GroupsFromTheStrongestGames) {
  CFixture f;
  f.names = {"A", "B", "C", "E", "F", "H", "G"};
  f.elo = {400, 390, 0, -20, -200, -220, 1000};
  auto add = [&f](unsigned w, unsigned b, int games, int draws) {
    for (int g = 0; g < games; g++) f.rs.Append(w, b, g < draws ? 1 : 2);
  };
  add(1, 0, 60, 30);   // key 790
  add(2, 3, 50, 5);    // key -20
  add(0, 1, 40, 10);   // key 790
  add(6, 1, 50, 50);   // 610 apart: filtered out
  add(4, 5, 100, 40);  // key -420
  CEloRatingCUI cui(f.rs, f.names);
  f.Rate(cui);
  PreciseCommand(cui, "resolution", "301");
  std::string errors;
  std::string text = PreciseCommandCapturingErrors(cui, "plotdraw", "", errors);
  EXPECT_EQ("250 games left after filtering\n", errors);

  // Group 0: the 100 games of key 790, 40 draws. Group 1: the 50 games of
  // key -20 (5 draws) and the first 50 of key -420 in kept order, which
  // runs from the last game back: 50 of the 60 decisive ones.
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(2u, lines.size());
  struct {
    double mean;
    int draws;
  } expected[] = {{790.0 / 2, 40}, {(50 * -20.0 + 50 * -420.0) / 200, 5}};
  for (int g = 0; g < 2; g++) {
    std::vector<double> v = Numbers(lines[g]);
    ASSERT_EQ(4u, v.size());
    EXPECT_NEAR(expected[g].mean, v[0], 1e-9);
    EXPECT_NEAR(expected[g].draws / 100.0, v[1], 1e-15);
    CCDistribution posterior(301, 0.0, 1.0);
    posterior.SetBinomialPosterior(expected[g].draws, 100);
    EXPECT_NEAR(posterior.GetLowerValue(0.95), v[2], 1e-12);
    EXPECT_NEAR(posterior.GetUpperValue(0.95), v[3], 1e-12);
    EXPECT_LT(v[2], v[1]);
    EXPECT_GT(v[3], v[1]);
  }

  // A wider limit keeps the draws-only pair too, the strongest key of all.
  lines =
      Lines(PreciseCommandCapturingErrors(cui, "plotdraw", "50 900", errors));
  EXPECT_EQ("300 games left after filtering\n", errors);
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ(1.0, Numbers(lines[0])[1]);
}

TEST(DiagnosticsPlotdraw, FewerGamesThanAGroupAndDegenerateParameters) {
  CFixture f = MixedGames(6, 80);
  CEloRatingCUI cui(f.rs, f.names);
  f.Rate(cui);
  std::string errors;
  EXPECT_EQ("", PreciseCommandCapturingErrors(cui, "plotdraw", "1000 100000",
                                              errors));
  EXPECT_EQ("80 games left after filtering\n", errors);
  EXPECT_EQ("", PreciseCommandCapturingErrors(cui, "plotdraw", "1 0", errors));
  EXPECT_EQ("0 games left after filtering\n", errors);

  for (const char* n : {"0", "-5"}) {
    EXPECT_EQ("Error: the number of games per group must be positive\n",
              PreciseCommandCapturingErrors(cui, "plotdraw", n, errors))
        << n;
    EXPECT_EQ("", errors);
  }
  EXPECT_EQ("Error: \"abc\" is not an integer (parameter n)\n",
            PreciseCommandCapturingErrors(cui, "plotdraw", "abc", errors));
  EXPECT_EQ("", errors);
  EXPECT_EQ("", PreciseCommandCapturingErrors(cui, "plotdraw", "81 100000",
                                              errors));
  EXPECT_EQ("80 games left after filtering\n", errors);

  // One game per group: every group's rate is 0 or 1.
  PreciseCommand(cui, "resolution", "101");
  std::vector<std::string> lines =
      Lines(PreciseCommandCapturingErrors(cui, "plotdraw", "1 100000", errors));
  ASSERT_EQ(80u, lines.size());
  double previous = 1e9;
  for (const std::string& line : lines) {
    std::vector<double> v = Numbers(line);
    EXPECT_GE(previous, v[0]) << "groups go from the strongest down";
    previous = v[0];
    EXPECT_TRUE(v[1] == 0 || v[1] == 1);
  }
}

////////////////////////////////////////////////////////////////////////////
// pairstats
////////////////////////////////////////////////////////////////////////////

// The rating difference that maximizes the likelihood of a two-player
// model's counts, found by golden-section search.
double BestDifference(const double ij[3], const double ji[3]) {
  auto logLikelihood = [&](double d) {
    return ij[0] * std::log(Win(d)) + ij[1] * std::log(Draw(d)) +
           ij[2] * std::log(Loss(d)) + ji[0] * std::log(Win(-d)) +
           ji[1] * std::log(Draw(-d)) + ji[2] * std::log(Loss(-d));
  };
  double lo = -2000, hi = 2000;
  const double r = (std::sqrt(5.0) - 1) / 2;
  while (hi - lo > 1e-9) {
    double a = hi - r * (hi - lo), b = lo + r * (hi - lo);
    if (logLikelihood(a) < logLikelihood(b))
      lo = a;
    else
      hi = b;
  }
  return (lo + hi) / 2;
}

TEST(DiagnosticsPairstats, HeadToHeadCountsAndTheirOwnFit) {
  // Players 1 and 3 meet four times among other games.
  CResultSet rs;
  rs.Append(1, 3, 2);
  rs.Append(0, 1, 1);
  rs.Append(3, 1, 1);
  rs.Append(2, 3, 0);
  rs.Append(1, 3, 2);
  rs.Append(3, 1, 2);
  rs.Append(0, 2, 2);
  rs.Append(3, 0, 1);
  CEloRatingCUI cui(rs, {"Ann", "Bob", "Cy", "Dee"});
  PreciseCommand(cui, "elo", "1 120");
  PreciseCommand(cui, "elo", "3 -30");
  PreciseCommand(cui, "scale", "0.5");
  std::vector<std::string> lines =
      Lines(PreciseCommand(cui, "pairstats", "3 1"));
  ASSERT_EQ(12u, lines.size());
  EXPECT_EQ("-- pairstats between i = 3, and j = 1", lines[0]);
  EXPECT_EQ("Name[i] = Dee", lines[1]);
  EXPECT_EQ("Name[j] = Bob", lines[2]);
  EXPECT_EQ("elo[i] - elo[j] = -75", lines[3]);
  EXPECT_EQ("Games = 4", lines[4]);
  // Seen from player 3: as White one draw and one win, as Black two losses.
  const char* counts[] = {"w_ij = 1", "d_ij = 1", "l_ij = 0",
                          "w_ji = 2", "d_ji = 0", "l_ji = 0"};
  for (int k = 0; k < 6; k++) EXPECT_EQ(counts[k], lines[5 + k]);

  // The prior's virtual draws on the pair: each player spreads 2/4 of a
  // draw per colour over his real games; 3 has 6 real games, 1 has 5.
  const double share = 0.5 * 4 / 6 + 0.5 * 4 / 5;
  const double ij[3] = {1, 1 + share, 0}, ji[3] = {2, share, 0};
  ASSERT_EQ(0u, lines[11].find("elo[i] - elo[j] = "));
  EXPECT_NEAR(0.5 * BestDifference(ij, ji), std::stod(lines[11].substr(18)),
              1e-2);
  // The interface's own ratings stay as they were.
  EXPECT_EQ("Rating of player 1 (Bob) is 60.\n",
            PreciseCommand(cui, "elo", "1"));
}

TEST(DiagnosticsPairstats, PlayersWhoNeverMetOrBadNumbers) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 2, 1);
  CEloRatingCUI cui(rs, {"A", "B", "C"});
  EXPECT_EQ(
      "-- pairstats between i = 0, and j = 2\n"
      "Name[i] = A\n"
      "Name[j] = C\n"
      "elo[i] - elo[j] = 0\n"
      "Games = 0\n",
      PreciseCommand(cui, "pairstats", "0 2"));
  for (const char* bad : {"", "1 1", "0 3", "-1 0", "3 2", "0"})
    EXPECT_EQ("error: bad player numbers\nGames = 0\n",
              PreciseCommand(cui, "pairstats", bad))
        << bad;
  EXPECT_EQ("Error: \"x\" is not an integer (parameter i)\n",
            PreciseCommand(cui, "pairstats", "x 1"));
}

// A player's games against himself: the error line, then the rest runs on
// those games.
TEST(DiagnosticsPairstats, SamePlayerRunsOnHisGamesAgainstHimself) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 1, 2);
  rs.Append(1, 1, 1);
  CEloRatingCUI cui(rs, {"A", "B"});
  std::vector<std::string> lines =
      Lines(PreciseCommand(cui, "pairstats", "1 1"));
  ASSERT_EQ(9u, lines.size());
  EXPECT_EQ("error: bad player numbers", lines[0]);
  EXPECT_EQ("Games = 2", lines[1]);
  EXPECT_EQ("w_ij = 1", lines[2]);
  EXPECT_EQ("d_ij = 1", lines[3]);
  EXPECT_EQ("l_ji = 0", lines[7]);
  ASSERT_EQ(0u, lines[8].find("elo[i] - elo[j] = "));
  EXPECT_TRUE(std::isfinite(std::stod(lines[8].substr(18))));
}

}  // namespace
