#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"
#include "support/RandomTournament.h"

namespace {

const double Kappa = std::log(10.0) / 400;  // d ln(10^(x/400)) / dx

// The model's log-likelihood written from scratch with natural exponentials:
// each game (real or virtual) once, from White's entry.
struct CLikelihood {
  const CCondensedResults& crs;
  double Advantage;
  double Draw;

  double Win(double delta) const {
    return 1 / (1 + std::exp(Kappa * (Draw - Advantage - delta)));
  }
  double Loss(double delta) const {
    return 1 / (1 + std::exp(Kappa * (Draw + Advantage + delta)));
  }

  double operator()(const std::vector<double>& r) const {
    double sum = 0;
    for (int i = 0; i < crs.GetPlayers(); i++)
      for (int k = 0; k < crs.GetOpponents(i); k++) {
        const CCondensedResult& e = crs.GetResult(i, k);
        const double delta = r[i] - r[e.Opponent];
        const double w = Win(delta), l = Loss(delta);
        sum += e.w_ij * std::log(w) + e.l_ij * std::log(l);
        if (e.d_ij > 0) sum += e.d_ij * std::log(1 - w - l);
      }
    return sum;
  }
};

// Generated games from known ratings, with White's advantage and draws.
CResultSet Tournament(unsigned seed, int players, int games, double advantage,
                      double draw) {
  return RatedTournament(seed, players, unsigned(games), 150, advantage, draw);
}

// d/dx of f at x, and d2/dx2, by central differences.
template <class F>
void Derivatives(F f, double x, double h, double& d1, double& d2) {
  const double fp = f(x + h), f0 = f(x), fm = f(x - h);
  d1 = (fp - fm) / (2 * h);
  d2 = (fp - 2 * f0 + fm) / (h * h);
}

// At a maximum of the likelihood, one Newton step in each coordinate moves
// it by a tiny amount: the gradient vanishes relative to the curvature.
void ExpectMaximum(const CBradleyTerry& bt, const CCondensedResults& crs,
                   double tolerance) {
  CLikelihood L{crs, bt.eloAdvantage, bt.eloDraw};
  std::vector<double> r = bt.velo;
  for (int i = 0; i < bt.GetPlayers(); i++) {
    double d1, d2;
    Derivatives(
        [&](double x) {
          std::vector<double> s = r;
          s[i] = x;
          return L(s);
        },
        r[i], 0.5, d1, d2);
    ASSERT_LT(d2, 0);
    EXPECT_LT(std::fabs(d1 / d2), tolerance) << "player " << i;
  }
}

double AdvantageStep(const CBradleyTerry& bt, const CCondensedResults& crs) {
  double d1, d2;
  Derivatives(
      [&](double a) {
        return CLikelihood{crs, a, bt.eloDraw}(bt.velo);
      },
      bt.eloAdvantage, 0.5, d1, d2);
  return std::fabs(d1 / d2);
}

double DrawStep(const CBradleyTerry& bt, const CCondensedResults& crs) {
  double d1, d2;
  Derivatives(
      [&](double d) {
        return CLikelihood{crs, bt.eloAdvantage, d}(bt.velo);
      },
      bt.eloDraw, 0.5, d1, d2);
  return std::fabs(d1 / d2);
}

double Sum(const std::vector<double>& v) {
  return std::accumulate(v.begin(), v.end(), 0.0);
}

}  // namespace

TEST(BradleyTerry, Probabilities) {
  CResultSet rs;
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  EXPECT_DOUBLE_EQ(1 / (1 + std::pow(10, 64.5 / 400)), bt.WinProbability(0));
  EXPECT_DOUBLE_EQ(1 / (1 + std::pow(10, 130.1 / 400)), bt.LossProbability(0));
  for (double delta : {-800.0, -35.5, 0.0, 12.0, 400.0}) {
    EXPECT_NEAR(1,
                bt.WinProbability(delta) + bt.LossProbability(delta) +
                    bt.DrawProbability(delta),
                1e-15);
    EXPECT_EQ(bt.LossProbability(delta), bt.ResultProbability(delta, 0));
    EXPECT_EQ(bt.DrawProbability(delta), bt.ResultProbability(delta, 1));
    EXPECT_EQ(bt.WinProbability(delta), bt.ResultProbability(delta, 2));
    EXPECT_EQ(bt.WinProbability(delta), bt.ResultProbability(delta, 3));
  }
  EXPECT_GT(bt.WinProbability(100), bt.WinProbability(0));
  bt.eloAdvantage = bt.eloDraw = 0;
  for (double delta : {-200.0, 0.0, 75.0}) {
    EXPECT_NEAR(0, bt.DrawProbability(delta), 1e-15);
    EXPECT_EQ(CBradleyTerry::Probability(-delta), bt.WinProbability(delta));
  }
  EXPECT_DOUBLE_EQ(1 / 11.0, CBradleyTerry::Probability(400));
}

TEST(BradleyTerry, EmptyModel) {
  CResultSet rs;
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  EXPECT_EQ(0, bt.GetPlayers());
  EXPECT_EQ(0.0, bt.LogLikelihood());
  bt.MinorizationMaximization(1, 1, 1e-5);
  bt.ComputeCovariance();
  EXPECT_EQ(0, bt.mCovariance.GetRows());
}

// Random tournaments fitted with the advantage and the draw Elo held at
// their values or fitted: the result is a maximum of the likelihood that
// includes the prior's virtual draws, and the ratings are centred.
TEST(BradleyTerry, MinorizationMaximizationFindsTheMaximum) {
  const unsigned tSeed[] = {1, 2, 3};
  for (unsigned seed : tSeed) {
    CResultSet rs = Tournament(seed, 20 + 5 * seed, 900, 45, 140);
    CCondensedResults crs(rs);
    crs.AddPrior(2);
    for (int flags = 0; flags < 4; flags++) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " flags " +
                   std::to_string(flags));
      const int fW = flags & 1, fD = flags >> 1;
      CBradleyTerry bt(crs);
      bt.eloAdvantage = 20;
      bt.eloDraw = 110;
      bt.MinorizationMaximization(fW, fD, 1e-5);
      EXPECT_NEAR(0, Sum(bt.velo), 1e-8);
      ExpectMaximum(bt, crs, 0.05);
      if (fW) {
        EXPECT_LT(AdvantageStep(bt, crs), 0.05);
        EXPECT_NEAR(45, bt.eloAdvantage, 30);
      } else {
        EXPECT_EQ(20, bt.eloAdvantage);
      }
      if (fD) {
        EXPECT_LT(DrawStep(bt, crs), 0.05);
        EXPECT_NEAR(140, bt.eloDraw, 30);
      } else {
        EXPECT_EQ(110, bt.eloDraw);
      }
    }
  }
}

TEST(BradleyTerry, FittedParametersIgnoreTheirStartValues) {
  CResultSet rs = Tournament(5, 12, 300, 30, 100);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry a(crs), b(crs);
  b.eloAdvantage = 300;
  b.eloDraw = 5;
  a.MinorizationMaximization(1, 1, 1e-5);
  b.MinorizationMaximization(1, 1, 1e-5);
  EXPECT_EQ(a.velo, b.velo);
  EXPECT_EQ(a.eloAdvantage, b.eloAdvantage);
  EXPECT_EQ(a.eloDraw, b.eloDraw);
}

// A long chain of players converges slowly; every hundredth iteration is
// reported on the progress stream.
TEST(BradleyTerry, ProgressLines) {
  CResultSet rs;
  for (int i = 0; i + 1 < 60; i++) {
    rs.Append(i, i + 1, 2);
    rs.Append(i + 1, i, 1);
  }
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  // The difference shows in the default format, whatever the stream holds,
  // and the stream's format is left as it was.
  std::ostringstream progress;
  progress.setf(std::ios_base::fixed, std::ios_base::floatfield);
  progress.precision(1);
  bt.MinorizationMaximization(0, 0, 1e-5, &progress);
  const std::string out = progress.str();
  EXPECT_TRUE(progress.flags() & std::ios_base::fixed);
  EXPECT_EQ(1, progress.precision());
  ASSERT_EQ(0u, out.find("Iteration 100: ")) << out;
  EXPECT_GT(std::stod(out.substr(15)), 0) << out;
  size_t lines = 0;
  for (size_t p = 0; (p = out.find(" \n", p)) != std::string::npos; p += 2)
    lines++;
  EXPECT_GE(lines, 2u);
  EXPECT_NE(std::string::npos, out.find("\nIteration 200: "));
  ExpectMaximum(bt, crs, 0.5);
}

TEST(BradleyTerry, PlayersWithoutGamesOrWithoutPoints) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  rs.Append(3, 0, 0);
  rs.Append(1, 3, 2);  // player 2 has no games, player 3 never scores
  {
    CCondensedResults crs(rs);
    crs.AddPrior(2);
    CBradleyTerry bt(crs);
    bt.MinorizationMaximization(0, 0, 1e-5);
    EXPECT_EQ(0, bt.velo[2]);
    for (int i : {0, 1, 3}) EXPECT_TRUE(std::isfinite(bt.velo[i]));
    EXPECT_NEAR(0, Sum(bt.velo), 1e-9);
    EXPECT_GT(bt.velo[0], bt.velo[1]);
    EXPECT_GT(bt.velo[1], bt.velo[3]);
  }
  {
    // Without virtual draws player 3's rating goes to minus infinity; the
    // others stay finite and centred.
    CCondensedResults crs(rs);
    CBradleyTerry bt(crs);
    bt.MinorizationMaximization(0, 0, 1e-5);
    EXPECT_EQ(-INFINITY, bt.velo[3]);
    EXPECT_EQ(0, bt.velo[2]);
    EXPECT_TRUE(std::isfinite(bt.velo[0]));
    EXPECT_TRUE(std::isfinite(bt.velo[1]));
    EXPECT_NEAR(0, bt.velo[0] + bt.velo[1], 1e-9);
  }
}

TEST(BradleyTerry, LogLikelihood) {
  CResultSet rs = Tournament(8, 9, 120, 30, 100);
  CCondensedResults crs(rs);
  crs.AddPrior(1.5);
  CBradleyTerry bt(crs);
  bt.eloAdvantage = 25;
  bt.eloDraw = 90;
  for (int i = 0; i < bt.GetPlayers(); i++) bt.velo[i] = 37.0 * i - 100;
  CLikelihood L{crs, 25, 90};
  EXPECT_NEAR(L(bt.velo), bt.LogLikelihood(), 1e-9);
  // Every game counted once from each of its players.
  double players = 0;
  for (int i = 0; i < bt.GetPlayers(); i++) players += bt.LogLikelihood(i);
  EXPECT_NEAR(2 * bt.LogLikelihood(), players, 1e-9);
  // One player's games are those where his rating enters.
  std::vector<double> r = bt.velo;
  r[4] += 10;
  CBradleyTerry moved(crs);
  moved.eloAdvantage = 25;
  moved.eloDraw = 90;
  moved.velo = r;
  EXPECT_NEAR(moved.LogLikelihood() - bt.LogLikelihood(),
              moved.LogLikelihood(4) - bt.LogLikelihood(4), 1e-9);
}

TEST(BradleyTerry, ELOstatOnOneDraw) {
  CResultSet rs;
  rs.Append(0, 1, 1);
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  bt.velo = {5, 7};
  std::ostringstream progress;
  bt.ELOstat(1e-5, &progress);
  EXPECT_EQ("1 iterations\n", progress.str());
  EXPECT_EQ(0, bt.velo[0]);
  EXPECT_EQ(0, bt.velo[1]);
}

namespace {

// At convergence each rating is the games-weighted mean of its opponents'
// ratings plus the Elo of its (clamped) score, up to one common shift, and
// the games-weighted ratings sum to 0.
void ExpectELOstatFixedPoint(const CResultSet& rs, int clamped) {
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  bt.ELOstat(1e-5);
  double shift = 0, weighted = 0;
  for (int i = 0; i < crs.GetPlayers(); i++) {
    double opponents = 0;
    for (int k = 0; k < crs.GetOpponents(i); k++)
      opponents +=
          crs.GetResult(i, k).Games * bt.velo[crs.GetResult(i, k).Opponent];
    const double games = crs.CountTrueGames(i);
    double p = crs.Score(i) / games;
    p = std::min(std::max(p, 1 / (1 + std::pow(10, 1.5))),
                 1 / (1 + std::pow(10, -1.5)));
    const double gap =
        bt.velo[i] - opponents / games - 400 * std::log10(p / (1 - p));
    if (i == 0) shift = gap;
    if (i == clamped) {
      EXPECT_NEAR(600, bt.velo[i] - opponents / games - shift, 1e-3);
    }
    EXPECT_NEAR(shift, gap, 1e-3) << i;
    weighted += games * bt.velo[i];
  }
  EXPECT_NEAR(0, weighted, 1e-6);
}

// Every game links player 0 to one of four others, colours alternating.
CResultSet Gauntlet() {
  CResultSet rs;
  const unsigned tResult[] = {2, 1, 0, 2, 2, 1, 1, 0, 2};
  for (int g = 0; g < 9; g++) {
    if (g % 2)
      rs.Append(0, 1 + g % 4, tResult[g]);
    else
      rs.Append(1 + g % 4, 0, tResult[g]);
  }
  return rs;
}

}  // namespace

// A tournament where player 3 wins every game: his rating stands 600 (the
// clamp) above his opponents' mean, shifted like every other player's.
TEST(BradleyTerry, ELOstatFixedPoint) {
  CResultSet rs = Tournament(11, 10, 200, 30, 100);
  for (unsigned g = 0; g < rs.GetGames(); g++)
    if ((rs.GetWhite(g) == 3 || rs.GetBlack(g) == 3) &&
        rs.GetResult(g) != (rs.GetWhite(g) == 3 ? 2u : 0u)) {
      rs.RemoveGame(int(g));
      g--;
    }
  ExpectELOstatFixedPoint(rs, 3);
}

// Every game of a gauntlet links player 0 to the field: a plain iteration
// swings between two arrays and must still end at the fixed point.
TEST(BradleyTerry, ELOstatGauntlet) {
  const CResultSet rs = Gauntlet();
  ExpectELOstatFixedPoint(rs, -1);
}

TEST(BradleyTerry, ELOstatPlayerWithoutGames) {
  CResultSet rs;
  rs.Append(0, 2, 2);
  rs.Append(2, 0, 1);
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  bt.ELOstat(1e-5);
  // Player 0 scored 75 percent against player 2.
  EXPECT_EQ(0, bt.velo[1]);
  EXPECT_NEAR(200 * std::log10(3.0), bt.velo[0], 1e-6);
  EXPECT_NEAR(-bt.velo[0], bt.velo[2], 1e-9);
}

// How the fits end: converged on ordinary data; at the limit, and saying
// so, when a player who won every game has no prior to hold his rating.
TEST(BradleyTerry, FitsSayWhetherTheyConverged) {
  const CResultSet rs = Tournament(7, 8, 150, 30, 60);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  const CFitOutcome mm = bt.MinorizationMaximization(1, 1, 1e-5);
  EXPECT_TRUE(mm.fConverged);
  EXPECT_LT(mm.Iterations, CBradleyTerry::MaxIterations);
  EXPECT_LT(mm.LastChange, 1e-5);
  const CFitOutcome elostat = bt.ELOstat(1e-5);
  EXPECT_TRUE(elostat.fConverged);
  EXPECT_LT(elostat.LastChange, 1e-5);

  CResultSet lopsided;
  lopsided.Append(0, 1, 2);
  lopsided.Append(1, 0, 0);
  lopsided.Append(1, 2, 1);
  CCondensedResults crsLopsided(lopsided);  // no prior
  CBradleyTerry btLopsided(crsLopsided);
  const CFitOutcome stuck = btLopsided.MinorizationMaximization(0, 0, 1e-5);
  EXPECT_FALSE(stuck.fConverged);
  EXPECT_EQ(CBradleyTerry::MaxIterations, stuck.Iterations);
  EXPECT_GE(stuck.LastChange, 1e-5);
}

// The two-way swing of a gauntlet runs to the limit, and its settled ratings
// are a fixed point: converged.
TEST(BradleyTerry, ELOstatGauntletCountsAsConverged) {
  const CResultSet rs = Gauntlet();
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  const CFitOutcome outcome = bt.ELOstat(1e-5);
  EXPECT_EQ(CBradleyTerry::MaxIterations, outcome.Iterations);
  EXPECT_TRUE(outcome.fConverged);
  EXPECT_LT(outcome.LastChange, 1e-5);
}
