// The rows of the rating list, the players' records and the range of the
// superiority table, checked against counts worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/CCondensedResults.h"
#include "model/CMatrix.h"
#include "model/RatingList.h"
#include "results/CResultSet.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Four players with games, one (D) without:
//   A-B 1-0, B-A draw, A-C 1-0, C-B 0-1, E-A draw, B-E 1-0.
struct CListFixture {
  CResultSet rs;
  std::vector<std::string> names = {"A", "B", "C", "D", "E"};
  std::vector<double> velo = {100, 50, -120, 0, -30};
  std::vector<double> lower = {10, 20, 30, 40, 50};
  std::vector<double> upper = {11, 21, 31, 41, 51};
  CCondensedResults* pCondensed = nullptr;

  CListFixture() {
    rs.Append(0, 1, 2);
    rs.Append(1, 0, 1);
    rs.Append(0, 2, 2);
    rs.Append(2, 1, 0);
    rs.Append(4, 0, 1);
    rs.Append(1, 4, 2);
  }
  CRatingListSource Source(const CCondensedResults& crs, double scale,
                           double offset) const {
    return {rs, crs, velo, names, lower, upper, scale, offset};
  }
  std::vector<int> Order() const {
    std::vector<int> order = {0, 1, 2, 3, 4};
    SortByRating(order, velo);
    return order;
  }
};

TEST(RatingList, SortByRatingPutsNaNLast) {
  std::vector<double> velo = {3, NaN, 7, -1, NaN, 5};
  std::vector<int> order = {0, 1, 2, 3, 4, 5};
  SortByRating(order, velo);
  EXPECT_EQ(2, order[0]);
  EXPECT_EQ(5, order[1]);
  EXPECT_EQ(0, order[2]);
  EXPECT_EQ(3, order[3]);
  EXPECT_TRUE(std::isnan(velo[size_t(order[4])]));
  EXPECT_TRUE(std::isnan(velo[size_t(order[5])]));
}

// Displayed values, real-game counts (the prior's virtual draws do not
// count) and the line numbers; D, without games, is never listed.
TEST(RatingList, RowsHoldDisplayedRatingsAndRealGameCounts) {
  CListFixture f;
  CCondensedResults crs(f.rs);
  crs.AddPrior(2);
  const std::vector<CRatingRow> rows =
      RatingRows(f.Source(crs, 0.5, 1000), f.Order(), CRatingFilter());
  ASSERT_EQ(4u, rows.size());
  const char* expectedNames[] = {"A", "B", "E", "C"};
  for (size_t r = 0; r < rows.size(); r++) {
    SCOPED_TRACE(rows[r].Name);
    EXPECT_EQ(expectedNames[r], rows[r].Name);
    EXPECT_EQ(int(r) + 1, rows[r].Rank);
    EXPECT_EQ(f.names[size_t(rows[r].Player)], rows[r].Name);
    EXPECT_DOUBLE_EQ(f.velo[size_t(rows[r].Player)] * 0.5 + 1000, rows[r].Elo);
    EXPECT_DOUBLE_EQ(0.5 * f.upper[size_t(rows[r].Player)], rows[r].Plus);
    EXPECT_DOUBLE_EQ(0.5 * f.lower[size_t(rows[r].Player)], rows[r].Minus);
    EXPECT_DOUBLE_EQ(rows[r].Games, rows[r].Won + rows[r].Lost + rows[r].Drawn);
  }
  EXPECT_EQ(0, rows[0].Diff);
  EXPECT_DOUBLE_EQ(-25, rows[1].Diff);  // B after A
  EXPECT_DOUBLE_EQ(-40, rows[2].Diff);  // E after B
  EXPECT_DOUBLE_EQ(-45, rows[3].Diff);  // C after E

  // A: 4 games, won against B and C, drew with B and E.
  const CRatingRow& a = rows[0];
  EXPECT_EQ(4, a.Games);
  EXPECT_EQ(3, a.Points);
  EXPECT_EQ(2, a.Won);
  EXPECT_EQ(0, a.Lost);
  EXPECT_EQ(2, a.Drawn);
  EXPECT_DOUBLE_EQ(0.75, a.Score());
  EXPECT_DOUBLE_EQ(0.5, a.DrawRate());
  EXPECT_DOUBLE_EQ(0.5, a.WinRate());
  // Opponents B, B, C, E weighted by games, then displayed.
  EXPECT_DOUBLE_EQ((50 + 50 - 120 - 30) / 4.0 * 0.5 + 1000, a.Opponents);
  // B: lost to A, drew with A, beat C and E.
  const CRatingRow& b = rows[1];
  EXPECT_EQ(4, b.Games);
  EXPECT_EQ(2.5, b.Points);
  EXPECT_EQ(2, b.Won);
  EXPECT_EQ(1, b.Lost);
  EXPECT_EQ(1, b.Drawn);
}

TEST(RatingList, FilterByGamesNamesAndFullRank) {
  CListFixture f;
  CCondensedResults crs(f.rs);
  const CRatingListSource source = f.Source(crs, 1, 0);
  struct {
    int minGames;
    std::set<std::string> names;
    bool fFullRank;
    std::vector<std::string> expectNames;
    std::vector<int> expectRanks;
  } cases[] = {
      {1, {}, false, {"A", "B", "E", "C"}, {1, 2, 3, 4}},
      {3, {}, false, {"A", "B"}, {1, 2}},
      {2, {}, true, {"A", "B", "E", "C"}, {1, 2, 4, 5}},
      {1, {"C", "A", "nobody"}, false, {"A", "C"}, {1, 2}},
      {1, {"C", "A"}, true, {"A", "C"}, {1, 5}},
      {1, {"D"}, false, {}, {}},
      {5, {}, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "min " << c.minGames << ", " << c.names.size()
                 << " names, full rank " << c.fFullRank);
    CRatingFilter filter;
    filter.MinGames = c.minGames;
    filter.Names = c.names;
    filter.fFullRank = c.fFullRank;
    const std::vector<CRatingRow> rows = RatingRows(source, f.Order(), filter);
    ASSERT_EQ(c.expectNames.size(), rows.size());
    for (size_t r = 0; r < rows.size(); r++) {
      EXPECT_EQ(c.expectNames[r], rows[r].Name);
      EXPECT_EQ(c.expectRanks[r], rows[r].Rank);
    }
    // The difference is to the previous listed line, not to the player
    // above in the full order.
    for (size_t r = 1; r < rows.size(); r++)
      EXPECT_DOUBLE_EQ(rows[r].Elo - rows[r - 1].Elo, rows[r].Diff);
  }
}

TEST(RatingList, RecordsListOpponentsByDecreasingRating) {
  CListFixture f;
  CCondensedResults crs(f.rs);
  crs.AddPrior(3);
  const std::vector<CPlayerRecord> records =
      PlayerRecords(f.Source(crs, 2, -5), f.Order());
  ASSERT_EQ(5u, records.size());
  const CPlayerRecord& a = records[0];
  EXPECT_EQ(1, a.Rank);
  EXPECT_EQ("A", a.Name);
  EXPECT_DOUBLE_EQ(195, a.Elo);
  EXPECT_EQ(4, a.Games);
  EXPECT_EQ(3, a.Points);
  // B (two games, 1.5 points), E (a draw), C (a win).
  ASSERT_EQ(3u, a.vOpponent.size());
  const struct {
    const char* name;
    float games;
    double points;
    double elo;
  } expected[] = {{"B", 2, 1.5, 95}, {"E", 1, 0.5, -65}, {"C", 1, 1, -245}};
  for (size_t k = 0; k < 3; k++) {
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(expected[k].name, a.vOpponent[k].Name);
    EXPECT_EQ(f.names[size_t(a.vOpponent[k].Opponent)], a.vOpponent[k].Name);
    EXPECT_EQ(expected[k].games, a.vOpponent[k].Games);
    EXPECT_EQ(expected[k].points, a.vOpponent[k].Points);
    EXPECT_DOUBLE_EQ(expected[k].elo, a.vOpponent[k].Elo);
  }
  // D holds his place in the order, without games or opponents.
  const CPlayerRecord& d = records[2];
  EXPECT_EQ("D", d.Name);
  EXPECT_EQ(3, d.Rank);
  EXPECT_EQ(0, d.Games);
  EXPECT_TRUE(d.vOpponent.empty());
}

// Positions are corrected as the table command does; the values follow
// the players, not the positions.
TEST(RatingList, SuperiorityTableRange) {
  const int n = 6;
  CMatrix mLOS(n, n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      mLOS.Element(i, j) = i == j ? 0 : 0.1 * i + 0.01 * j;
  const std::vector<int> order = {4, 2, 0, 5, 1, 3};
  struct {
    int first, count;
    int expectFirst, expectSize;
  } cases[] = {
      {0, 6, 0, 6},  {2, 3, 2, 3},  {4, 5, 4, 2},
      {-3, 2, 0, 2}, {0, 0, 0, 6},  {6, 1, 0, 6},
      {9, 9, 0, 6},  {1, -4, 0, 6}, {0, 2147483647, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
    const CSuperiorityTable table =
        SuperiorityTable(mLOS, order, c.first, c.count);
    EXPECT_EQ(c.expectFirst, table.First);
    ASSERT_EQ(c.expectSize, table.GetSize());
    for (int r = 0; r < table.GetSize(); r++) {
      EXPECT_EQ(order[size_t(c.expectFirst + r)], table.vPlayer[size_t(r)]);
      for (int k = 0; k < table.GetSize(); k++)
        EXPECT_EQ(mLOS.Element(table.vPlayer[size_t(r)],
                               table.vPlayer[size_t(k)]),
                  table.At(r, k));
      EXPECT_EQ(0, table.At(r, r));
    }
  }
  CMatrix empty(0, 0);
  EXPECT_EQ(0, SuperiorityTable(empty, {}, 0, 0).GetSize());
}

}  // namespace
