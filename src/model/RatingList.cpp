/*
 * Turns model ratings and condensed game results into sorted orders and table rows. One comparator
 * on the model scale ranks both whole lists and each player's opponents. The row builders take
 * ranks from positions in the caller's order and never sort it, so it has to be sorted beforehand.
 */
#include "model/RatingList.h"

#include <algorithm>
#include <cmath>

#include "model/CCondensedResults.h"
#include "model/CMatrix.h"

namespace {

struct CHigherRating {
  const std::vector<double>& velo;
  bool operator()(int a, int b) const {
    const double x = velo[size_t(a)], y = velo[size_t(b)];
    // Any comparison with NaN is false, so x > y alone would make NaN equivalent to every number
    // and break the strict weak ordering the sorts require. Here a number precedes NaN, and two
    // NaNs are equivalent.
    if (std::isnan(y)) return !std::isnan(x);
    return x > y;
  }
};

}  // namespace

void SortByRating(std::vector<int>& vOrder, const std::vector<double>& velo) {
  std::sort(vOrder.begin(), vOrder.end(), CHigherRating{velo});
}

std::vector<int> StrongestPlayers(std::vector<int> vPlayer,
                                  const std::vector<double>& velo,
                                  size_t count) {
  // Ordering by number first matters: the stable sort after it then leaves equal ratings by
  // increasing player number, whatever order the caller passed.
  std::sort(vPlayer.begin(), vPlayer.end());
  std::stable_sort(vPlayer.begin(), vPlayer.end(), CHigherRating{velo});
  if (vPlayer.size() > count) vPlayer.resize(count);
  return vPlayer;
}

// The statistics count real games only: the source's condensed results may
// carry the prior's virtual draws, which they leave out.
std::vector<CRatingRow> RatingRows(const CRatingListSource& source,
                                   const std::vector<int>& vOrder,
                                   const CRatingFilter& filter) {
  const CCondensedResults& crs = source.Condensed;
  std::vector<CRatingRow> rows;
  for (size_t r = 0; r < vOrder.size(); r++) {
    const int p = vOrder[r];
    const float G = crs.CountRealGames(p);
    if (G < filter.MinGames) continue;
    if (!filter.Names.empty() &&
        filter.Names.count(source.vName[size_t(p)]) == 0)
      continue;
    CRatingRow row;
    // If the second of three players is filtered out, the third gets rank 3 with fFullRank and 2
    // without.
    row.Rank = filter.fFullRank ? int(r) + 1 : int(rows.size()) + 1;
    row.Player = p;
    row.Name = source.vName[size_t(p)];
    row.Elo = source.Displayed(p);
    // The current row is not yet appended, so back() is the previous listed line; filtered players
    // don't count.
    row.Diff = rows.empty() ? 0 : row.Elo - rows.back().Elo;
    // Interval widths are distances, so they take the scale but not the offset.
    row.Plus = source.EloScale * source.vUpper[size_t(p)];
    row.Minus = source.EloScale * source.vLower[size_t(p)];
    row.Games = G;
    row.Points = crs.RealScore(p);
    row.Opponents =
        crs.AverageOpponent(p, source.velo.data()) * source.EloScale +
        source.EloOffset;
    row.Drawn = crs.CountRealDraws(p);
    // Draws give half a point each: 6 points from 10 games with 4 draws make 4 won and 2 lost.
    row.Won = row.Points - row.Drawn / 2;
    row.Lost = G - row.Won - row.Drawn;
    rows.push_back(row);
  }
  return rows;
}

std::vector<CPlayerRecord> PlayerRecords(const CRatingListSource& source,
                                         const std::vector<int>& vOrder) {
  const CCondensedResults& crs = source.Condensed;
  const CHigherRating higher{source.velo};
  std::vector<CPlayerRecord> records;
  for (size_t r = 0; r < vOrder.size(); r++) {
    const int p = vOrder[r];
    CPlayerRecord record;
    record.Rank = int(r) + 1;
    record.Player = p;
    record.Name = source.vName[size_t(p)];
    record.Elo = source.Displayed(p);
    record.Games = crs.CountRealGames(p);
    record.Points = crs.RealScore(p);

    for (int k = 0; k < crs.GetOpponents(p); k++) {
      const int j = crs.GetOpponent(p, k);
      record.vOpponent.push_back({j, source.vName[size_t(j)],
                                  source.Displayed(j), crs.RealGames(p, k),
                                  crs.RealPoints(p, k)});
    }
    std::sort(record.vOpponent.begin(), record.vOpponent.end(),
              [&](const COpponentRecord& a, const COpponentRecord& b) {
                return higher(a.Opponent, b.Opponent);
              });
    records.push_back(std::move(record));
  }
  return records;
}

CSuperiorityTable SuperiorityTable(const CMatrix& mLOS,
                                   const std::vector<int>& vOrder, int first,
                                   int count) {
  const int rows = mLOS.GetRows();
  if (first < 0) first = 0;
  // With 10 rows, first 8 and count 5 give 2; first 12 gives a negative count, which selects the
  // whole table below.
  if (count > rows - first) count = rows - first;  // without overflow
  if (count <= 0) {
    first = 0;
    count = rows;
  }
  return {mLOS, first,
          std::vector<int>(vOrder.begin() + first,
                           vOrder.begin() + first + count)};
}

double CSuperiorityTable::At(int r, int c) const {
  // r and c are positions within the table, while the matrix is indexed by player number.
  return mLOS.Element(vPlayer[size_t(r)], vPlayer[size_t(c)]);
}
