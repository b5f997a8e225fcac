#include "model/PlayerGroups.h"

#include <algorithm>
#include <numeric>

#include "model/CCondensedResults.h"

namespace {

// Marks with label every player reached from start through the opponent
// lists; returns how many.
int LabelGroup(const CCondensedResults& crs, int start, int label,
               std::vector<int>& vLabel) {
  std::vector<int> vStack(1, start);
  vLabel[start] = label;
  int count = 0;
  while (!vStack.empty()) {
    const int i = vStack.back();
    vStack.pop_back();
    count++;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const int j = crs.GetResult(i, k).Opponent;
      if (vLabel[j] < 0) {
        vLabel[j] = label;
        vStack.push_back(j);
      }
    }
  }
  return count;
}

}  // namespace

CPlayerGroups FindPlayerGroups(const CCondensedResults& crs) {
  const int players = crs.GetPlayers();
  // Groups labelled in the order of their smallest player.
  std::vector<int> vLabel(players, -1);
  std::vector<int> vSize, vFirst;
  for (int i = 0; i < players; i++)
    if (vLabel[i] < 0 && crs.GetOpponents(i) > 0) {
      vSize.push_back(LabelGroup(crs, i, int(vFirst.size()), vLabel));
      vFirst.push_back(i);
    }

  // Largest first; a stable sort keeps equal sizes by smallest player.
  std::vector<int> vOrder(vSize.size());
  std::iota(vOrder.begin(), vOrder.end(), 0);
  std::stable_sort(vOrder.begin(), vOrder.end(),
                   [&](int a, int b) { return vSize[a] > vSize[b]; });
  std::vector<int> vRank(vSize.size());
  for (size_t r = 0; r < vOrder.size(); r++) vRank[vOrder[r]] = int(r);

  CPlayerGroups groups;
  groups.vGroup.resize(players, -1);
  for (int i = 0; i < players; i++)
    if (vLabel[i] >= 0) groups.vGroup[i] = vRank[vLabel[i]];
  for (int label : vOrder) {
    groups.vSize.push_back(vSize[label]);
    groups.vFirstPlayer.push_back(vFirst[label]);
  }
  return groups;
}
