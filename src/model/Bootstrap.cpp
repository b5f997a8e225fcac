#include "model/Bootstrap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/Parallel.h"
#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/FitConstants.h"
#include "prediction/CRandom.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A product of a quantile and a count this close to an integer is that
// integer: (1 - 0.95) / 2 * 1000 is 25.000000000000021 in doubles.
const double RankRounding = 1e-9;

// The scale from the model's Elo to the displayed one, as mm sets it: the
// slope of the expected score at equal ratings under that draw Elo.
double ScaleOfDrawElo(double eloDraw) {
  const double t = std::pow(10.0, -eloDraw / 400.0);
  return 4 * t / ((1 + t) * (1 + t));
}

// The players whose group holds an anchor; empty without anchors.
std::vector<char> AnchoredGroups(const CCondensedResults& crs,
                                 const std::vector<CRatingAnchor>& vAnchor) {
  if (vAnchor.empty()) return {};
  return FindAnchorRoles(crs, vAnchor).vAnchoredGroup;
}

}  // namespace

double FitScale(const CRefitSettings& settings) {
  return settings.fELOstat ? 1 : ScaleOfDrawElo(settings.eloDraw);
}

CRefit RefitRatings(const CResultSet& rs, const CRefitSettings& settings) {
  CCondensedResults crs(rs);
  if (!settings.fELOstat) crs.AddPrior(settings.Prior);
  CBradleyTerry model(crs);
  model.eloAdvantage = settings.eloAdvantage;
  model.eloDraw = settings.eloDraw;
  CFitOutcome outcome{};
  double scale = 1;
  if (settings.fELOstat) {
    outcome = model.ELOstat(FitTolerance);
  } else {
    outcome = model.MinorizationMaximization(settings.fAdvantage,
                                             settings.fDraw, FitTolerance);
    scale = ScaleOfDrawElo(model.eloDraw);
    if (!settings.vAnchor.empty()) {
      std::vector<CRatingAnchor> anchors;
      for (const CRatingAnchor& a : settings.vAnchor)
        anchors.push_back({a.Player, a.Mean / scale, a.Sd / scale});
      const CFitOutcome anchored = model.FitAnchored(anchors, FitTolerance);
      if (outcome.fConverged) outcome = anchored;
    }
  }
  CRefit refit{std::vector<double>(size_t(crs.GetPlayers()), NaN),
               outcome.fConverged, AnchoredGroups(crs, settings.vAnchor)};
  for (int i = 0; i < crs.GetPlayers(); i++)
    if (crs.GetOpponents(i) > 0)
      refit.vRating[size_t(i)] =
          model.velo[size_t(i)] * scale * settings.ScaleFactor +
          settings.Offset;
  return refit;
}

CResultSet ResampleUnits(const CResultSet& rs,
                         const std::vector<CGameUnit>& units, uint32_t seed) {
  CResultSet resample;
  auto append = [&](uint32_t g) {
    resample.Append(rs.GetWhite(g), rs.GetBlack(g), rs.GetResult(g),
                    rs.GetRound(g));
  };
  CRandom<uint32_t> random(seed);
  const uint32_t count = uint32_t(units.size());
  for (uint32_t k = 0; k < count; k++) {
    const CGameUnit& unit = units[random.NewValue() % count];
    append(unit.first);
    if (unit.IsPair()) append(unit.second);
  }
  // The last players may have no games in the resample: a game appended
  // and removed makes the set know them.
  if (resample.GetPlayers() < rs.GetPlayers()) {
    const unsigned last = rs.GetPlayers() - 1;
    resample.Append(last, last, 1);
    resample.RemoveGame(int(resample.GetGames()) - 1);
  }
  return resample;
}

double NearestRankQuantile(const std::vector<double>& vSorted, double q) {
  const double m = double(vSorted.size());
  const double rank = std::ceil(q * m - RankRounding);
  const double clamped = std::min(std::max(rank, 1.0), m);
  return vSorted[size_t(clamped) - 1];
}

CBootstrap::CBootstrap(const CResultSet& rs, CRefitSettings settings,
                       uint32_t seed, int resamples)
    : ResultSet(rs),
      Settings(std::move(settings)),
      Seed(seed),
      vUnit(FormGameUnits(rs)),
      vAnchoredInSet(AnchoredGroups(CCondensedResults(rs), Settings.vAnchor)),
      vvRating(size_t(resamples)),
      Done(0),
      Unconverged(0) {}

void CBootstrap::RunNext(int count, unsigned threads) {
  const int first = Done;
  const int tasks = std::min(count, GetResamples() - first);
  if (tasks <= 0) return;
  std::vector<char> vConverged(size_t(tasks), 1);
  RunTasks(threads, size_t(tasks), [&](size_t task) {
    const int k = first + int(task);
    const CResultSet resample =
        ResampleUnits(ResultSet, vUnit, uint32_t(Seed + uint32_t(k)));
    CRefit refit = RefitRatings(resample, Settings);
    for (size_t i = 0; i < vAnchoredInSet.size(); i++)
      if (vAnchoredInSet[i] && !refit.vAnchoredGroup[i]) refit.vRating[i] = NaN;
    vvRating[size_t(k)].swap(refit.vRating);
    vConverged[task] = refit.fConverged;
  });
  for (char fConverged : vConverged) Unconverged += !fConverged;
  Done = first + tasks;
}

CBootstrapIntervals CBootstrap::Intervals(const std::vector<double>& vFitted,
                                          double confidence) const {
  const size_t players = vFitted.size();
  CBootstrapIntervals intervals{std::vector<double>(players, NaN),
                                std::vector<double>(players, NaN)};
  std::vector<double> vSorted;
  for (size_t i = 0; i < players; i++) {
    vSorted.clear();
    for (int k = 0; k < Done; k++) {
      const double x = vvRating[size_t(k)][i];
      if (!std::isnan(x)) vSorted.push_back(x);
    }
    // Rated in fewer than half of the resamples: too few to tell.
    if (vSorted.empty() || 2 * vSorted.size() < size_t(Done)) continue;
    std::sort(vSorted.begin(), vSorted.end());
    const double low = NearestRankQuantile(vSorted, (1 - confidence) / 2);
    const double high = NearestRankQuantile(vSorted, (1 + confidence) / 2);
    // A fit that ran off (only wins or only losses, and no prior) leaves
    // that side without a bound.
    if (std::isfinite(low)) intervals.vLower[i] = vFitted[i] - low;
    if (std::isfinite(high)) intervals.vUpper[i] = high - vFitted[i];
  }
  return intervals;
}
