#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/CMatrix.h"
#include "model/GroupCovariance.h"
#include "model/PlayerGroups.h"
#include "results/CResultSet.h"

namespace {

// Random games among the given players (numbers into the whole set); the
// first ones give every player a game.
void AddTournament(CResultSet& rs, std::mt19937& gen,
                   const std::vector<unsigned>& players, int games) {
  const int n = int(players.size());
  std::uniform_int_distribution<int> pick(0, n - 1), result(0, 2);
  for (int g = 0; g < games; g++) {
    const int w = g < n ? g : pick(gen);
    int b = pick(gen);
    while (b == w) b = pick(gen);
    rs.Append(players[w], players[b], unsigned(result(gen)));
  }
}

bool BitIdentical(const CMatrix& a, const CMatrix& b) {
  return a.GetRows() == b.GetRows() && a.GetColumns() == b.GetColumns() &&
         std::memcmp(a.Row(0), b.Row(0), sizeof(double) * a.GetSize()) == 0;
}

// The model's covariance after a fit as the rating interface does it, with
// the default prior.
void CopyMatrix(const CMatrix& from, CMatrix& to) {
  to.SetSize(from.GetRows(), from.GetColumns());
  std::copy(from.Row(0), from.Row(0) + from.GetSize(), to.Row(0));
}

void FitCovariance(const CResultSet& rs, CMatrix& c) {
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(1, 1, 1e-5);
  bt.ComputeCovariance();
  CopyMatrix(bt.mCovariance, c);
}

// On connected data the covariance is that of the whole set (checked against
// a plain computation in the reference tests). A player without games in the
// middle changes nothing for the others, to the last bit: the packed set
// gives the same numbers.
TEST(GroupCovariance, PlayerWithoutGamesChangesNothingForTheOthers) {
  std::mt19937 gen(11);
  std::vector<unsigned> players;
  for (unsigned i = 0; i < 30; i++) players.push_back(i);
  CResultSet rs;
  AddTournament(rs, gen, players, 400);
  rs.RemovePlayer(7);
  CResultSet packed(rs);
  std::vector<std::string> names(30);
  packed.PackPlayers(names);
  ASSERT_EQ(29u, packed.GetPlayers());

  CMatrix c(0, 0), p(0, 0);
  FitCovariance(rs, c);
  FitCovariance(packed, p);
  EXPECT_EQ(INFINITY, c.Element(7, 7));
  for (int i = 0; i < 30; i++)
    for (int j = 0; j < 30; j++) {
      if (i == 7 || j == 7) {
        if (i != j) {
          EXPECT_EQ(0, c.Element(i, j)) << i << " " << j;
        }
        continue;
      }
      EXPECT_EQ(p.Element(i - (i > 7), j - (j > 7)), c.Element(i, j))
          << i << " " << j;
    }
}

TEST(GroupCovariance, EmptySet) {
  CResultSet rs;
  CCondensedResults crs(rs);
  CBradleyTerry bt(crs);
  bt.mCovariance.SetSize(3, 3);
  bt.ComputeCovariance();
  EXPECT_EQ(0, bt.mCovariance.GetRows());
  EXPECT_EQ(0, bt.mCovariance.GetColumns());
}

// Two groups whose numbers interleave (even and odd players) and a player
// without games. Each group's block is the covariance of its games alone.
TEST(GroupCovariance, SeparateGroupsEachGetTheirOwnCovariance) {
  std::mt19937 gen(5);
  const std::vector<unsigned> even = {0, 2, 4, 6, 8, 10};
  const std::vector<unsigned> odd = {1, 3, 5, 7};
  CResultSet rs;
  AddTournament(rs, gen, even, 60);
  AddTournament(rs, gen, odd, 40);
  rs.Append(11, 11, 1);  // player 11 follows, with his game removed
  rs.RemoveGame(int(rs.GetGames()) - 1);
  // Player 9 has no games either.
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  const CPlayerGroups groups = FindPlayerGroups(crs);
  ASSERT_EQ(2, groups.GetGroups());

  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);
  bt.ComputeCovariance();
  CMatrix c(0, 0);
  CopyMatrix(bt.mCovariance, c);
  ASSERT_EQ(12, c.GetRows());

  for (const std::vector<unsigned>* group : {&even, &odd}) {
    // The same games renumbered in order, the same ratings.
    CResultSet alone;
    std::vector<int> place(12, -1);
    for (size_t a = 0; a < group->size(); a++) place[(*group)[a]] = int(a);
    for (unsigned g = 0; g < rs.GetGames(); g++)
      if (place[rs.GetWhite(g)] >= 0)
        alone.Append(place[rs.GetWhite(g)], place[rs.GetBlack(g)],
                     rs.GetResult(g));
    CCondensedResults crsAlone(alone);
    crsAlone.AddPrior(2);
    CBradleyTerry btAlone(crsAlone);
    btAlone.eloAdvantage = bt.eloAdvantage;
    btAlone.eloDraw = bt.eloDraw;
    for (size_t a = 0; a < group->size(); a++)
      btAlone.velo[a] = bt.velo[(*group)[a]];
    btAlone.ComputeCovariance();

    for (size_t a = 0; a < group->size(); a++) {
      const unsigned i = (*group)[a];
      EXPECT_TRUE(std::isfinite(c.Element(i, i))) << i;
      EXPECT_GT(c.Element(i, i), 0) << i;
      for (size_t b = 0; b < group->size(); b++)
        EXPECT_EQ(btAlone.mCovariance.Element(int(a), int(b)),
                  c.Element(i, (*group)[b]))
            << i << " " << (*group)[b];
    }
  }

  for (unsigned i : even)
    for (unsigned j : odd) {
      EXPECT_TRUE(std::isnan(c.Element(i, j))) << i << " " << j;
      EXPECT_TRUE(std::isnan(c.Element(j, i))) << j << " " << i;
    }
  for (int i : {9, 11}) {
    EXPECT_EQ(INFINITY, c.Element(i, i));
    for (int j = 0; j < 12; j++)
      if (j != i) {
        EXPECT_EQ(0, c.Element(i, j)) << i << " " << j;
        EXPECT_EQ(0, c.Element(j, i)) << j << " " << i;
      }
  }

  // Likelihoods of superiority from it: real within a group, undefined
  // across groups.
  bt.ComputeLikelihoodOfSuperiority();
  EXPECT_TRUE(BitIdentical(c, bt.mCovariance)) << "kept, not recomputed";
  for (unsigned i : even)
    for (unsigned j : even)
      if (i != j) {
        const double los = bt.mLOS.Element(i, j);
        EXPECT_TRUE(los >= 0 && los <= 1) << i << " " << j;
        EXPECT_DOUBLE_EQ(1, los + bt.mLOS.Element(j, i));
      }
  EXPECT_TRUE(std::isnan(bt.mLOS.Element(0, 1)));
  EXPECT_TRUE(std::isnan(bt.mLOS.Element(7, 10)));
}

// A player whose only game is against himself: his own group, centred on
// himself, as the model treats a set of him alone.
TEST(GroupCovariance, PlayerAgainstHimself) {
  CResultSet rs;
  rs.Append(0, 1, 2);
  rs.Append(1, 0, 1);
  rs.Append(2, 2, 1);
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  bt.MinorizationMaximization(0, 0, 1e-5);
  bt.ComputeCovariance();
  const CMatrix& c = bt.mCovariance;
  EXPECT_EQ(0, c.Element(2, 2));
  EXPECT_TRUE(std::isnan(c.Element(0, 2)));
  EXPECT_TRUE(std::isfinite(c.Element(0, 0)));
  EXPECT_GT(c.Element(0, 0), 0);
  EXPECT_DOUBLE_EQ(-c.Element(0, 0), c.Element(0, 1));
}

}  // namespace
