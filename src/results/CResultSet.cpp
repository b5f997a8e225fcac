#include "results/CResultSet.h"

#include "results/FatalError.h"

CResultSet::CResultSet(const CResultSet& source, int i, int j) {
  for (unsigned k = 0; k < source.GetGames(); k++) {
    int w = int(source.vWhite[k]);
    int b = int(source.vBlack[k]);
    if (w == i && b == j)
      Append(0, 1, source.vResult[k]);
    else if (w == j && b == i)
      Append(1, 0, source.vResult[k]);
  }
}

void CResultSet::Append(unsigned w, unsigned b, unsigned r) {
  FATAL(r > 2);
  vWhite.push_back(w);
  vBlack.push_back(b);
  vResult.push_back(r);
  if (w >= Players) Players = w + 1;
  if (b >= Players) Players = b + 1;
}

void CResultSet::RemoveGame(int i) {
  vWhite[i] = vWhite.back();
  vBlack[i] = vBlack.back();
  vResult[i] = vResult.back();
  vWhite.pop_back();
  vBlack.pop_back();
  vResult.pop_back();
}

unsigned CResultSet::CountGames(unsigned player) const {
  unsigned count = 0;
  for (unsigned k = 0; k < GetGames(); k++)
    if (vWhite[k] == player || vBlack[k] == player) count++;
  return count;
}

void CResultSet::Reset() {
  vWhite.clear();
  vBlack.clear();
  vResult.clear();
  Players = 0;
}
