// Condensed results computed the plain way, for the tests of the fast
// paths: a scan of the games from the last to the first, each entry found by
// a scan from the end of the list; the prior player by player with a mirror
// lookup per entry.
#ifndef ELORATE_TESTS_PLAINCONDENSEDRESULTS_H
#define ELORATE_TESTS_PLAINCONDENSEDRESULTS_H

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "model/CCondensedResult.h"
#include "model/CCondensedResults.h"
#include "results/CResultSet.h"

// Builds each player's list of opponents with game counts straight from a result set, as the
// expected value to compare with a CCondensedResults. The constructor sizes the lists by distinct
// opponents, then counts the games from last to first, with Find claiming entries from the back.
// AddPrior may then add draws on top. Order matters throughout, since ExpectSameLists compares
// entries by position and counts bit by bit.
struct CPlainLists {
  std::vector<std::vector<CCondensedResult>> vList;

  // A negative Opponent marks a free entry. Entries fill from the back, so the first free one met
  // proves that the opponent has none yet. With games against 1, 2, 1 scanned from the last, 1
  // takes the last entry and 2 the one before: {2, 1}.
  CCondensedResult& Find(int player, int opponent) {
    std::vector<CCondensedResult>& list = vList[size_t(player)];
    for (int k = int(list.size()) - 1; k >= 0; k--) {
      if (list[size_t(k)].Opponent == opponent) return list[size_t(k)];
      if (list[size_t(k)].Opponent < 0) {
        list[size_t(k)].Opponent = opponent;
        return list[size_t(k)];
      }
    }
    ADD_FAILURE() << "no slot";
    return list[0];
  }

  explicit CPlainLists(const CResultSet& rs) : vList(rs.GetPlayers()) {
    // Sets count a repeated opponent once, so each list gets exactly as many entries as Find will
    // claim.
    std::vector<std::set<unsigned>> vSet(rs.GetPlayers());
    for (unsigned g = rs.GetGames(); g-- > 0;) {
      vSet[rs.GetWhite(g)].insert(rs.GetBlack(g));
      vSet[rs.GetBlack(g)].insert(rs.GetWhite(g));
    }
    for (size_t i = 0; i < vList.size(); i++) {
      vList[i].resize(vSet[i].size());
      for (CCondensedResult& e : vList[i]) e.Reset();
    }
    for (unsigned g = rs.GetGames(); g-- > 0;) {
      const int w = int(rs.GetWhite(g)), b = int(rs.GetBlack(g));
      // In a game of a player against himself, e and f are the same entry, and its Games grows by
      // 2.
      CCondensedResult& e = Find(w, b);
      CCondensedResult& f = Find(b, w);
      e.Games += 1;
      f.Games += 1;
      switch (rs.GetResult(g)) {
        case 2:
          e.w_ij += 1;
          f.w_ji += 1;
          break;
        case 1:
          e.d_ij += 1;
          f.d_ji += 1;
          break;
        case 0:
          e.l_ij += 1;
          f.l_ji += 1;
          break;
      }
    }
  }

  int TrueGames(int i) const {
    int sum = 0;
    for (const CCondensedResult& e : vList[size_t(i)]) sum += e.Games;
    return sum;
  }

  void AddPrior(float prior) {
    const double q = prior * 0.25;
    for (int i = int(vList.size()) - 1; i >= 0; i--) {
      if (vList[size_t(i)].empty()) continue;
      // Games stays untouched by the prior, so the total doesn't depend on the players already
      // handled.
      const int total = TrueGames(i);
      for (int k = int(vList[size_t(i)].size()) - 1; k >= 0; k--) {
        CCondensedResult& e = vList[size_t(i)][size_t(k)];
        CCondensedResult& m = Find(e.Opponent, i);
        // With prior 2, an opponent met in 3 of 4 games gives t = 0.5 * 3 / 4 = 0.375.
        const double t = q * e.Games / total;
        // Each sum is rounded to float at once, so the order of the additions can change the final
        // bits.
        e.d_ij = float(e.d_ij + t);
        e.d_ji = float(e.d_ji + t);
        m.d_ij = float(m.d_ij + t);
        m.d_ji = float(m.d_ji + t);
      }
    }
  }
};

// Same players, same entries in the same order, the same bits in every
// count.
inline void ExpectSameLists(const CPlainLists& plain,
                            const CCondensedResults& crs) {
  ASSERT_EQ(int(plain.vList.size()), crs.GetPlayers());
  for (int i = 0; i < crs.GetPlayers(); i++) {
    ASSERT_EQ(int(plain.vList[size_t(i)].size()), crs.GetOpponents(i)) << i;
    for (int k = 0; k < crs.GetOpponents(i); k++) {
      const CCondensedResult& a = plain.vList[size_t(i)][size_t(k)];
      const CCondensedResult& b = crs.GetResult(i, k);
      ASSERT_EQ(a.Opponent, b.Opponent) << i << " " << k;
      ASSERT_EQ(a.Games, b.Games) << i << " " << k;
      // Copied to arrays so that memcmp can compare bits; == would take 0.0 and -0.0 as equal.
      const float ta[6] = {a.w_ij, a.d_ij, a.l_ij, a.w_ji, a.d_ji, a.l_ji};
      const float tb[6] = {b.w_ij, b.d_ij, b.l_ij, b.w_ji, b.d_ji, b.l_ji};
      for (int c = 0; c < 6; c++)
        ASSERT_EQ(0, std::memcmp(&ta[c], &tb[c], sizeof ta[c]))
            << i << " " << k << " " << c;
    }
  }
}

#endif
