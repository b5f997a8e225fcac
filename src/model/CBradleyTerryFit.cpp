// The sweeps of the minorization-maximization fit, its time-critical part.
//
// Every quotient is computed as the plain formula would, in the same order
// of operations, two at a time in one vector operation; the sums keep their
// order, and the sums of counts that stay the same through a fit are taken
// once.
#include <cmath>
#include <limits>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Two doubles worked on together: the compiler makes one instruction of two
// operations (SSE2 on x86-64), each lane rounded as its own scalar
// operation would be.
typedef double CPair2 __attribute__((vector_size(16)));

// The summed counts of an entry, the four terms of the fit: A wins and
// draws with White, C draws and losses with White, B and D the same with
// Black (seen from White's side: the opponent's wins and draws, his draws
// and losses).
struct CEntryTerms {
  float A, C, B, D;
};

inline CEntryTerms TermsOf(const CCondensedResults& crs,
                           const CCompactEntry& e) {
  float real[2][3];
  crs.RealCounts(e, real);
  return {real[0][0] + e.d_ij, e.d_ij + real[0][2], real[1][0] + e.d_ji,
          e.d_ji + real[1][2]};
}

// The multipliers of one sweep, from thetaW (tW) and thetaD (tD).
struct CSweepFactors {
  double tW, tD;
  CPair2 ownI, ownJ;  // A and C denominators: ownI gi + ownJ gj

  CSweepFactors(double thetaW, double thetaD)
      : tW(thetaW),
        tD(thetaD),
        ownI{thetaW, thetaW * thetaD},
        ownJ{thetaD, 1} {}

  // The strength update's term of an entry:
  //   A tW / (tW gi + tD gj) + B tD / (tW gj + tD gi)
  //   + C tW tD / (tW tD gi + gj) + D / (gi + tW tD gj).
  double Gamma(const CEntryTerms& t, double gi, double gj) const {
    const CPair2 vgi = {gi, gi}, vgj = {gj, gj};
    const CPair2 ownQ = CPair2{t.A, t.C} * CPair2{tW, tW} * CPair2{1, tD} /
                        (ownI * vgi + ownJ * vgj);
    const CPair2 otherQ =
        CPair2{t.B, t.D} * CPair2{tD, 1} / (ownJ * vgi + ownI * vgj);
    return ownQ[0] + otherQ[0] + ownQ[1] + otherQ[1];
  }
  // A gi / (tW gi + tD gj) + C tD gi / (tW tD gi + gj).
  double ThetaW(const CEntryTerms& t, double gi, double gj) const {
    const CPair2 vgi = {gi, gi}, vgj = {gj, gj};
    const CPair2 q =
        CPair2{t.A, t.C} * CPair2{1, tD} * vgi / (ownI * vgi + ownJ * vgj);
    return q[0] + q[1];
  }
  // A gj / (tW gi + tD gj) + C tW gi / (tW tD gi + gj).
  double ThetaD(const CEntryTerms& t, double gi, double gj) const {
    const CPair2 vgi = {gi, gi}, vgj = {gj, gj};
    const CPair2 q = CPair2{t.A, t.C} * CPair2{gj, tW} * CPair2{1, gi} /
                     (ownI * vgi + ownJ * vgj);
    return q[0] + q[1];
  }
};

// The sum of term(entry, gamma of its owner, gamma of its opponent) over
// every entry, players and their entries taken from the last down (the
// order of the sum is part of the results).
template <class Term>
double SumOverEntries(const CCondensedResults& crs, const double* pdGamma,
                      Term term) {
  double sum = 0;
  for (int i = crs.GetPlayers(); --i >= 0;) {
    const CCompactEntry* entry = crs.Entries(i);
    const double gi = pdGamma[i];
    for (int k = crs.GetOpponents(i); --k >= 0;)
      sum += term(TermsOf(crs, entry[k]), gi, pdGamma[entry[k].Opponent]);
  }
  return sum;
}

}  // namespace

// The counts summed as the updates use them, in the updates' order.
void CBradleyTerry::SumFitCounts() {
  const int n = GetPlayers();
  vGammaNumerator.assign(size_t(n), 0.0);
  ThetaWNumerator = 0;
  ThetaDDraws = 0;
  for (int i = n; --i >= 0;) {
    const CCompactEntry* entry = crs.Entries(i);
    double numerator = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;) {
      const CCompactEntry& e = entry[k];
      float real[2][3];
      crs.RealCounts(e, real);
      numerator += real[0][0] + e.d_ij + real[1][2] + e.d_ji;
      ThetaWNumerator += real[0][0] + e.d_ij;
      ThetaDDraws += e.d_ij;
    }
    vGammaNumerator[size_t(i)] = numerator;
  }
}

// One Gauss-Seidel sweep from the last player to the first: opponents with a
// higher number already have their next strength. The strengths are
// updated in place (the previous ones go to pdNextGamma), so that every
// opponent is read from the same array.
void CBradleyTerry::UpdateGammas() {
  const CSweepFactors f(thetaW, thetaD);
  for (int i = GetPlayers(); --i >= 0;) {
    const double gi = pdGamma[i];
    pdNextGamma[i] = gi;
    if (crs.GetOpponents(i) == 0) {
      pdGamma[i] = NaN;
      continue;
    }
    const CCompactEntry* entry = crs.Entries(i);
    double denominator = 0;
    for (int k = crs.GetOpponents(i); --k >= 0;)
      denominator +=
          f.Gamma(TermsOf(crs, entry[k]), gi, pdGamma[entry[k].Opponent]);
    pdGamma[i] = vGammaNumerator[size_t(i)] / denominator;
  }
}

double CBradleyTerry::UpdateThetaW() const {
  const CSweepFactors f(thetaW, thetaD);
  const double denominator =
      SumOverEntries(crs, pdGamma,
                     [&f](const CEntryTerms& t, double gi, double gj) {
                       return f.ThetaW(t, gi, gj);
                     });
  return ThetaWNumerator / denominator;
}

double CBradleyTerry::UpdateThetaD() const {
  const CSweepFactors f(thetaW, thetaD);
  const double denominator =
      SumOverEntries(crs, pdGamma,
                     [&f](const CEntryTerms& t, double gi, double gj) {
                       return f.ThetaD(t, gi, gj);
                     });
  const double c = ThetaDDraws / denominator;
  return c + std::sqrt(1 + c * c);
}
