#include "model/ModelChecks.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "distribution/CCDistribution.h"
#include "distribution/NormInv.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/FitConstants.h"
#include "results/CResultSet.h"

namespace {

double Difference(const CResultSet& rs, const std::vector<double>& velo,
                  unsigned game) {
  return velo[rs.GetWhite(game)] - velo[rs.GetBlack(game)];
}

////////////////////////////////////////////////////////////////////////////
// Result intervals
////////////////////////////////////////////////////////////////////////////

// Sums over the games of one interval.
struct CIntervalSums {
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

  CIntervalSums& At(int k) { return fDense ? vDense[size_t(k)] : mSparse[k]; }

  // The intervals with at least one game, in increasing number.
  std::vector<const CIntervalSums*> NonEmpty() const {
    std::vector<const CIntervalSums*> result;
    if (fDense) {
      for (const CIntervalSums& r : vDense)
        if (r.Games > 0) result.push_back(&r);
    } else {
      for (const auto& kr : mSparse) result.push_back(&kr.second);
    }
    return result;
  }

 private:
  bool fDense;
  std::vector<CIntervalSums> vDense;
  std::map<int, CIntervalSums> mSparse;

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

CResultInterval MakeInterval(const CIntervalSums& r, double z, double A,
                             double B, double C) {
  const double c = double(r.Games);
  const double Lf = r.Lf(), Df = r.Df(), Wf = r.Wf();
  const double eL = z * std::sqrt(Lf * (1 - Lf) / c);
  const double eD = z * std::sqrt(Df * (1 - Df) / c);
  const double eW = z * std::sqrt(Wf * (1 - Wf) / c);
  CResultInterval k;
  k.MeanDelta = r.SumDelta / c;
  k.Games = r.Games;
  k.LossRate = Lf;
  k.DrawRate = Df;
  k.WinRate = Wf;
  k.Score = Wf + Df / 2;
  k.PredictedLoss = r.SumLoss / c;
  k.PredictedDraw = r.SumDraw / c;
  k.PredictedWin = r.SumWin / c;
  k.PredictedScore = (r.SumWin + r.SumDraw / 2) / c;
  k.Logistic = r.SumLogistic / c;
  k.LossLow = Lf - eL;
  k.DrawLow = Df - eD;
  k.WinLow = Wf - eW;
  k.LossHigh = Lf + eL;
  k.DrawHigh = Df + eD;
  k.WinHigh = Wf + eW;
  k.WinLossShare = Share(Lf * Wf, A);
  k.DrawSquareShare = Share(Df * Df, B);
  k.DrawShare = Share(Df, C);
  return k;
}

////////////////////////////////////////////////////////////////////////////
// Pair statistics
////////////////////////////////////////////////////////////////////////////

// Whether player's opponent list holds an entry for opponent; looking one up
// that does not exist would end the process.
bool HasEntry(const CCondensedResults& crs, int player, int opponent) {
  if (player < 0 || player >= crs.GetPlayers()) return false;
  for (int k = crs.GetOpponents(player); --k >= 0;)
    if (crs.GetResult(player, k).Opponent == opponent) return true;
  return false;
}

CCondensedResult EntryOf(const CCondensedResults& crs, int player,
                         int opponent) {
  return crs.GetResult(player, crs.FindSlot(player, opponent));
}

}  // namespace

std::vector<CResultInterval> ResultIntervals(const CResultSet& rs,
                                             const CBradleyTerry& model,
                                             int intervals,
                                             double maxDifference,
                                             double confidence) {
  std::vector<CResultInterval> result;
  if (intervals <= 0) return result;
  const double M = maxDifference;
  CIntervalTable table(intervals);
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    const double delta = Difference(rs, model.velo, g);
    if (!(delta + M > 0)) continue;
    // Compared before the conversion, so that a huge quotient never
    // overflows the integer.
    const double x = IntervalPosition(delta, M, intervals);
    if (!(x < intervals)) continue;
    CIntervalSums& r = table.At(int(x));
    r.Games++;
    r.SumDelta += delta;
    switch (rs.GetResult(g)) {
      case 2: r.WhiteWins++; break;
      case 1: r.Draws++; break;
      default: r.BlackWins++; break;
    }
    r.SumLoss += model.LossProbability(delta);
    r.SumDraw += model.DrawProbability(delta);
    r.SumWin += model.WinProbability(delta);
    r.SumLogistic += CBradleyTerry::Probability(-(delta + model.eloAdvantage));
  }

  const std::vector<const CIntervalSums*> vUsed = table.NonEmpty();
  double sumWL = 0, sumD2 = 0, sumD = 0;
  for (const CIntervalSums* r : vUsed) {
    sumWL += r->Wf() * r->Lf();
    sumD2 += r->Df() * r->Df();
    sumD += r->Df();
  }
  const double A = 1 / sumWL, B = 1 / sumD2, C = 1 / sumD;
  const double z = NormInv(confidence);
  for (const CIntervalSums* r : vUsed)
    result.push_back(MakeInterval(*r, z, A, B, C));
  return result;
}

// Taken from the last game to the first, and ordered by decreasing key;
// equal keys keep that order. The keys are never NaN: a game is kept only
// when its rating difference is a number below the limit, so both ratings
// are finite and their sum is a number (or an infinity).
CDrawRatePlot::CDrawRatePlot(const CResultSet& rs,
                             const std::vector<double>& velo,
                             double maxDifference) {
  for (unsigned g = rs.GetGames(); g-- > 0;) {
    if (!(std::fabs(Difference(rs, velo, g)) < maxDifference)) continue;
    const double key = velo[rs.GetWhite(g)] + velo[rs.GetBlack(g)];
    vKept.push_back({key, uint32_t(vKept.size()), rs.GetResult(g) == 1});
  }
  std::sort(vKept.begin(), vKept.end(),
            [](const CKeptGame& a, const CKeptGame& b) {
              if (a.Key != b.Key) return a.Key > b.Key;
              return a.Position < b.Position;
            });
}

size_t CDrawRatePlot::CountGroups(int gamesPerGroup) const {
  return gamesPerGroup > 0 ? vKept.size() / size_t(gamesPerGroup) : 0;
}

std::vector<CDrawRateGroup> CDrawRatePlot::Groups(int gamesPerGroup,
                                                  int resolution,
                                                  double confidence) const {
  std::vector<CDrawRateGroup> result;
  const size_t groups = CountGroups(gamesPerGroup);
  if (groups == 0) return result;
  const int n = gamesPerGroup;
  CCDistribution distribution(resolution, 0.0, 1.0);
  for (size_t group = 0; group < groups; group++) {
    double s = 0;
    int w = 0;
    for (size_t p = group * size_t(n); p < (group + 1) * size_t(n); p++) {
      s += vKept[p].Key;
      w += vKept[p].fDraw;
    }
    distribution.SetBinomialPosterior(w, n);
    result.push_back({s / (2.0 * n), w, n, double(w) / n,
                      distribution.GetLowerValue(confidence),
                      distribution.GetUpperValue(confidence)});
  }
  return result;
}

// The pair's games as a two-player set (i is player 0), fitted on the
// pair's own entries of withPrior, which carry their share of the virtual
// draws.
CPairStatistics PairStatistics(const CResultSet& rs,
                               const CCondensedResults& withPrior,
                               const CBradleyTerry& model, int i, int j) {
  CPairStatistics result{};
  const CResultSet pair(rs, i, j);
  result.Games = pair.GetGames();
  if (result.Games == 0) return result;

  CCondensedResults crs(pair);
  result.Counts = EntryOf(crs, 0, 1);

  // Games between the two imply both entries; checked all the same, since a
  // missing one would end the process.
  if (!HasEntry(withPrior, i, j) || !HasEntry(withPrior, j, i)) return result;
  crs.SetResult(0, crs.FindSlot(0, 1), EntryOf(withPrior, i, j));
  crs.SetResult(1, crs.FindSlot(1, 0), EntryOf(withPrior, j, i));

  CBradleyTerry bt(crs);
  bt.eloAdvantage = model.eloAdvantage;
  bt.eloDraw = model.eloDraw;
  bt.MinorizationMaximization(0, 0, FitTolerance);
  result.fFitted = true;
  result.OwnDifference = bt.velo[0] - bt.velo[1];
  return result;
}

CResultShares ResultShares(const CResultSet& rs, const CBradleyTerry& model) {
  double draws = 0, points = 0;
  double expectedDraws = 0, expectedPoints = 0;
  double drawVariance = 0, scoreVariance = 0;
  for (unsigned g = 0; g < rs.GetGames(); g++) {
    const double delta = Difference(rs, model.velo, g);
    const double win = model.WinProbability(delta);
    const double draw = model.DrawProbability(delta);
    const double score = win + draw / 2;
    expectedDraws += draw;
    expectedPoints += score;
    drawVariance += draw * (1 - draw);
    scoreVariance += win + draw / 4 - score * score;  // E[s^2] - E[s]^2
    const unsigned result = rs.GetResult(g);
    draws += result == 1;
    points += result == 2 ? 1.0 : result == 1 ? 0.5 : 0.0;
  }
  CResultShares shares{};
  shares.Games = rs.GetGames();
  if (shares.Games == 0) return shares;
  const double n = shares.Games;
  shares.Draws = {draws / n, expectedDraws / n, std::sqrt(drawVariance) / n};
  shares.WhiteScore = {points / n, expectedPoints / n,
                       std::sqrt(scoreVariance) / n};
  return shares;
}

bool IsShareImplausible(const CResultShare& share) {
  const double gap = std::fabs(share.Observed - share.Expected);
  return gap > 3 * share.StandardError && gap > 0.05;
}

std::vector<double> PriorPreview(float prior, double eloAdvantage,
                                 double eloDraw) {
  std::vector<double> result;
  CResultSet rs;
  for (int k = 1; k <= 5; k++) {
    rs.Append(0, 1, 2);
    CCondensedResults crs(rs);
    crs.AddPrior(prior);
    CBradleyTerry bt(crs);
    bt.eloAdvantage = eloAdvantage;
    bt.eloDraw = eloDraw;
    bt.MinorizationMaximization(0, 0, FitTolerance);
    result.push_back(bt.velo[0] - bt.velo[1]);
  }
  return result;
}
