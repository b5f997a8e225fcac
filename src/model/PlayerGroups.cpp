#include "model/PlayerGroups.h"

#include <algorithm>
#include <numeric>

#include "model/CCondensedResults.h"

namespace {

struct CGroupCount {
  int Players = 0;
  int Games = 0;
};

// Marks with label every player reached from start through the opponent
// lists; returns how many, and their real games.
CGroupCount LabelGroup(const CCondensedResults& crs, int start, int label,
                       std::vector<int>& vLabel) {
  std::vector<int> vStack(1, start);
  vLabel[start] = label;
  CGroupCount count;
  long long gameEnds = 0;  // each game seen from both of its players
  while (!vStack.empty()) {
    const int i = vStack.back();
    vStack.pop_back();
    count.Players++;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCondensedResult& e = crs.GetResult(i, k);
      const int j = e.Opponent;
      gameEnds += e.Games;
      if (vLabel[j] < 0) {
        vLabel[j] = label;
        vStack.push_back(j);
      }
    }
  }
  count.Games = int(gameEnds / 2);
  return count;
}

}  // namespace

CPlayerGroups FindPlayerGroups(const CCondensedResults& crs) {
  const int players = crs.GetPlayers();
  // Groups labelled in the order of their smallest player.
  std::vector<int> vLabel(players, -1);
  std::vector<CGroupCount> vCount;
  std::vector<int> vFirst;
  for (int i = 0; i < players; i++)
    if (vLabel[i] < 0 && crs.GetOpponents(i) > 0) {
      vCount.push_back(LabelGroup(crs, i, int(vFirst.size()), vLabel));
      vFirst.push_back(i);
    }

  // Largest first; a stable sort keeps equal counts by smallest player.
  std::vector<int> vOrder(vCount.size());
  std::iota(vOrder.begin(), vOrder.end(), 0);
  std::stable_sort(vOrder.begin(), vOrder.end(), [&](int a, int b) {
    if (vCount[a].Players != vCount[b].Players)
      return vCount[a].Players > vCount[b].Players;
    return vCount[a].Games > vCount[b].Games;
  });
  std::vector<int> vRank(vCount.size());
  for (size_t r = 0; r < vOrder.size(); r++) vRank[vOrder[r]] = int(r);

  CPlayerGroups groups;
  groups.vGroup.resize(players, -1);
  for (int i = 0; i < players; i++)
    if (vLabel[i] >= 0) groups.vGroup[i] = vRank[vLabel[i]];
  for (int label : vOrder) {
    groups.vSize.push_back(vCount[label].Players);
    groups.vGames.push_back(vCount[label].Games);
    groups.vFirstPlayer.push_back(vFirst[label]);
  }
  return groups;
}

std::vector<std::vector<int>> CPlayerGroups::Members() const {
  std::vector<std::vector<int>> vvMember(vSize.size());
  for (size_t i = 0; i < vGroup.size(); i++)
    if (vGroup[i] >= 0) vvMember[size_t(vGroup[i])].push_back(int(i));
  return vvMember;
}
