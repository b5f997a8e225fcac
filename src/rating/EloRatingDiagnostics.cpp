// Diagnostics of the rating interface: result probabilities, the
// log-likelihood, observed against predicted results by rating difference,
// the draw rate by rating level, and one pair's head-to-head record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "rating/CEloRatingCUI.h"

namespace {

const double Tolerance = 0.00001;

// White's rating minus Black's, on the model's scale.
double Difference(const CResultSet& rs, const std::vector<double>& velo,
                  unsigned game) {
  return velo[rs.GetWhite(game)] - velo[rs.GetBlack(game)];
}

////////////////////////////////////////////////////////////////////////////
// plotres
////////////////////////////////////////////////////////////////////////////

// Observed and predicted results of the games of one interval of rating
// differences.
struct CResultInterval {
  uint64_t Games = 0;
  double SumDelta = 0;
  uint64_t WhiteWins = 0, Draws = 0, BlackWins = 0;
  double SumLoss = 0, SumDraw = 0, SumWin = 0, SumLogistic = 0;

  double Lf() const { return double(BlackWins) / double(Games); }
  double Df() const { return double(Draws) / double(Games); }
  double Wf() const { return double(WhiteWins) / double(Games); }
};

// The intervals that received games, by number. A table of one slot per
// interval for any reasonable number of intervals; for a huge number typed
// by the user, only the intervals that are hit, so that memory stays
// proportional to the games.
class CIntervalTable {
 public:
  explicit CIntervalTable(int intervals) : fDense(intervals <= MaxDense) {
    if (fDense) vDense.resize(size_t(intervals));
  }

  CResultInterval& At(int k) { return fDense ? vDense[size_t(k)] : mSparse[k]; }

  // The intervals with at least one game, in increasing number.
  std::vector<const CResultInterval*> NonEmpty() const {
    std::vector<const CResultInterval*> result;
    if (fDense) {
      for (const CResultInterval& r : vDense)
        if (r.Games > 0) result.push_back(&r);
    } else {
      for (const auto& kr : mSparse) result.push_back(&kr.second);
    }
    return result;
  }

 private:
  bool fDense;
  std::vector<CResultInterval> vDense;
  std::map<int, CResultInterval> mSparse;

  static const int MaxDense = 1 << 16;
};

// (delta + M) * intervals / (2 M), whose integer part is the interval of a
// game. When 2 M * intervals would overflow (an absurdly wide range), the
// quotient is taken first, so that it still places the games.
double IntervalPosition(double delta, double M, int intervals) {
  if (std::isfinite(2 * M * intervals))
    return (delta + M) * intervals / (2 * M);
  return (delta / 2 + M / 2) / M * intervals;
}

// part times the reciprocal of the total. A total of 0 (no interval holds
// that kind of result) gives every interval a share of 0, not 0 times
// infinity.
double Share(double part, double reciprocalOfTotal) {
  return std::isfinite(reciprocalOfTotal) ? part * reciprocalOfTotal : 0.0;
}

void WritePlotLine(std::ostream& out, const CResultInterval& r, double z,
                   double A, double B, double C) {
  const double c = double(r.Games);
  const double Lf = r.Lf(), Df = r.Df(), Wf = r.Wf();
  const double eL = z * std::sqrt(Lf * (1 - Lf) / c);
  const double eD = z * std::sqrt(Df * (1 - Df) / c);
  const double eW = z * std::sqrt(Wf * (1 - Wf) / c);
  out << r.SumDelta / c << ' ' << r.Games << ' ' << Lf << ' ' << Df << ' '
      << Wf << ' ' << Wf + Df / 2 << ' ' << r.SumLoss / c << ' '
      << r.SumDraw / c << ' ' << r.SumWin / c << ' '
      << (r.SumWin + r.SumDraw / 2) / c << ' ' << r.SumLogistic / c << ' '
      << Lf - eL << ' ' << Df - eD << ' ' << Wf - eW << ' ' << Lf + eL << ' '
      << Df + eD << ' ' << Wf + eW << ' ' << Share(Lf * Wf, A) << ' '
      << Share(Df * Df, B) << ' ' << Share(Df, C) << ' ' << "\n";
}

////////////////////////////////////////////////////////////////////////////
// plotdraw
////////////////////////////////////////////////////////////////////////////

// A game kept by plotdraw: the sum of its players' ratings, its place in the
// kept order (so that equal keys keep a fixed order), and whether it was
// drawn.
struct CKeptGame {
  double Key;
  uint32_t Position;
  bool fDraw;
};

// Decreasing key; equal keys in the kept order. The keys are never NaN: a
// game is kept only when its rating difference is a number below the limit,
// so both ratings are finite and their sum is a number (or an infinity).
bool HigherKey(const CKeptGame& a, const CKeptGame& b) {
  if (a.Key != b.Key) return a.Key > b.Key;
  return a.Position < b.Position;
}

////////////////////////////////////////////////////////////////////////////
// pairstats
////////////////////////////////////////////////////////////////////////////

// Whether player's opponent list holds an entry for opponent; looking one up
// that does not exist would end the process.
bool HasEntry(const CCondensedResults& crs, int player, int opponent) {
  if (player < 0 || player >= crs.GetPlayers()) return false;
  for (int k = crs.GetOpponents(player); --k >= 0;)
    if (crs.GetResult(player, k).Opponent == opponent) return true;
  return false;
}

void WriteCounts(std::ostream& out, const CCondensedResult& e) {
  out << "w_ij = " << e.w_ij << "\n"
      << "d_ij = " << e.d_ij << "\n"
      << "l_ij = " << e.l_ij << "\n"
      << "w_ji = " << e.w_ji << "\n"
      << "d_ji = " << e.d_ji << "\n"
      << "l_ji = " << e.l_ji << "\n";
}

}  // namespace

// p <w> <b> <r>: probability of result r between White w and Black b.
void CEloRatingCUI::PrintProbability(const char* parameters,
                                     std::ostream& out) const {
  double w = 0, b = 0;
  int r = 0;
  std::istringstream(parameters) >> w >> b >> r;
  out << "White Elo: " << w << "\n"
      << "Black Elo: " << b << "\n"
      << "Result: " << r << "\n"
      << Model.ResultProbability(w - b, r) << "\n";
}

void CEloRatingCUI::PrintLikelihood(std::ostream& out) const {
  out << Model.LogLikelihood() << "\n";
}

// plotres [i] [M]: the games in i intervals of equal width over (-M, M) of
// the rating difference, observed result rates against the model's.
void CEloRatingCUI::PlotResults(const char* parameters,
                                std::ostream& out) const {
  int intervals = 21;
  double M = 500;
  std::istringstream(parameters) >> intervals >> M;
  if (intervals < 0) {
    out << "Error: the number of intervals must not be negative\n";
    return;
  }
  // No interval can receive a game, whatever the range.
  if (intervals == 0) return;
  if (!(M > 0 && std::isfinite(M))) {
    out << "Error: the maximum rating difference must be positive\n";
    return;
  }

  const unsigned games = ResultSet.GetGames();
  CIntervalTable table(intervals);
  for (unsigned g = 0; g < games; g++) {
    const double delta = Difference(ResultSet, Model.velo, g);
    if (!(delta + M > 0)) continue;
    // Compared before the conversion, so that a huge quotient never
    // overflows the integer.
    const double x = IntervalPosition(delta, M, intervals);
    if (!(x < intervals)) continue;
    CResultInterval& r = table.At(int(x));
    r.Games++;
    r.SumDelta += delta;
    switch (ResultSet.GetResult(g)) {
      case 2: r.WhiteWins++; break;
      case 1: r.Draws++; break;
      default: r.BlackWins++; break;
    }
    r.SumLoss += Model.LossProbability(delta);
    r.SumDraw += Model.DrawProbability(delta);
    r.SumWin += Model.WinProbability(delta);
    r.SumLogistic +=
        CBradleyTerry::Probability(-(delta + Model.eloAdvantage));
  }

  const std::vector<const CResultInterval*> vUsed = table.NonEmpty();
  double sumWL = 0, sumD2 = 0, sumD = 0;
  for (const CResultInterval* r : vUsed) {
    sumWL += r->Wf() * r->Lf();
    sumD2 += r->Df() * r->Df();
    sumD += r->Df();
  }
  const double A = 1 / sumWL, B = 1 / sumD2, C = 1 / sumD;
  const double z = NormInv(Confidence);
  for (const CResultInterval* r : vUsed) WritePlotLine(out, *r, z, A, B, C);
}

// plotdraw [n] [d]: the draw rate of the games between players less than d
// apart, in groups of n games from the strongest pairs to the weakest.
void CEloRatingCUI::PlotDraws(const char* parameters,
                              std::ostream& out) const {
  int n = 100;
  double d = 100;
  std::istringstream(parameters) >> n >> d;
  if (n <= 0) {
    out << "Error: the number of games per group must be positive\n";
    return;
  }

  // Taken from the last game to the first.
  std::vector<CKeptGame> vKept;
  for (unsigned g = ResultSet.GetGames(); g-- > 0;) {
    if (!(std::fabs(Difference(ResultSet, Model.velo, g)) < d)) continue;
    const double key =
        Model.velo[ResultSet.GetWhite(g)] + Model.velo[ResultSet.GetBlack(g)];
    vKept.push_back({key, uint32_t(vKept.size()), ResultSet.GetResult(g) == 1});
  }
  std::cerr << vKept.size() << " games left after filtering\n";

  const size_t groups = vKept.size() / size_t(n);
  if (groups == 0) return;
  // Only a group needs the grid of its draw rate.
  if (Resolution < 1) {
    out << "Error: the resolution must be positive\n";
    return;
  }
  std::sort(vKept.begin(), vKept.end(), HigherKey);

  CCDistribution distribution(Resolution, 0.0, 1.0);
  for (size_t group = 0; group < groups; group++) {
    double s = 0;
    int w = 0;
    for (size_t p = group * size_t(n); p < (group + 1) * size_t(n); p++) {
      s += vKept[p].Key;
      w += vKept[p].fDraw;
    }
    distribution.SetBinomialPosterior(w, n);
    out << s / (2.0 * n) << " " << double(w) / n << " "
        << distribution.GetLowerValue(Confidence) << " "
        << distribution.GetUpperValue(Confidence) << "\n";
  }
}

// pairstats i j: the head-to-head record of players i and j, and the rating
// difference their own games (with their share of the prior) give alone.
void CEloRatingCUI::PrintPairStatistics(const char* parameters,
                                        std::ostream& out) {
  int i = 0, j = 0;
  std::istringstream(parameters) >> i >> j;
  const int N = GetPlayers();
  if (0 <= i && i < N && 0 <= j && j < N && i != j) {
    out << "-- pairstats between i = " << i << ", and j = " << j << "\n"
        << "Name[i] = " << vName[i] << "\n"
        << "Name[j] = " << vName[j] << "\n"
        << "elo[i] - elo[j] = " << (Model.velo[i] - Model.velo[j]) * EloScale
        << "\n";
  } else {
    out << "error: bad player numbers\n";
  }

  CResultSet rs(ResultSet, i, j);
  out << "Games = " << rs.GetGames() << "\n";
  if (rs.GetGames() == 0) return;

  CCondensedResults crs(rs);
  WriteCounts(out, crs.FindOpponent(0, 1));

  // Games between the two imply both entries; checked all the same, since a
  // missing one would end the process.
  if (!HasEntry(CondensedResults, i, j) || !HasEntry(CondensedResults, j, i))
    return;
  CCondensedResult& e01 = crs.FindOpponent(0, 1);
  e01 = CondensedResults.FindOpponent(i, j);
  e01.Opponent = 1;
  CCondensedResult& e10 = crs.FindOpponent(1, 0);
  e10 = CondensedResults.FindOpponent(j, i);
  e10.Opponent = 0;

  CBradleyTerry bt(crs);
  bt.eloAdvantage = Model.eloAdvantage;
  bt.eloDraw = Model.eloDraw;
  bt.MinorizationMaximization(0, 0, Tolerance);
  out << "elo[i] - elo[j] = " << (bt.velo[0] - bt.velo[1]) * EloScale << "\n";
}
