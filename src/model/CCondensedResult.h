// The games of one player (the owner) against one opponent.
#ifndef ELORATE_CCONDENSEDRESULT_H
#define ELORATE_CCONDENSEDRESULT_H

// Suffix _ij: the owner had White; _ji: the opponent had White. w, d and l
// are seen from White's side. Counts are floats because the prior adds
// fractional virtual draws; Games counts real games only.
struct CCondensedResult {
  int Opponent;  // -1 while the slot is free
  int Games;
  float w_ij, d_ij, l_ij;
  float w_ji, d_ji, l_ji;

  void Reset() {
    Opponent = -1;
    Games = 0;
    w_ij = d_ij = l_ij = 0;
    w_ji = d_ji = l_ji = 0;
  }
};

#endif
