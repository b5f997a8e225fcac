// The model's fast paths (sorted condensing, the prior without mirror
// lookups, the transposed LU with fused steps, solves on blocks of
// right-hand sides, the blocked product) against the plain algorithms,
// written here as straightforward loops in their defining orders. Results
// must agree bit for bit on awkward sizes, with repeated pairs, games of a
// player against himself and players without games.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/CBradleyTerry.h"
#include "model/CCondensedResults.h"
#include "model/CLUDecomposition.h"
#include "model/CMatrix.h"
#include "model/SymmetricInverse.h"
#include "results/CResultSet.h"
#include "support/PlainCondensedResults.h"
#include "support/RandomTournament.h"

namespace {

// Stands for "no value" in the plain fits and fills the elements that must not be read in the
// inverse test. NaN fails every ordered comparison, and the loops below count on that to pass over
// players without games.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Stricter than ==: 0.0 and -0.0 differ here, and two NaNs agree only if their bits do.
// ExpectSameVector relaxes the NaN case.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

CResultSet RandomGames(unsigned seed, int players, int games) {
  return IrregularGames(seed, players, games);
}

// ---------------------------------------------------------------------------
// Condensed results, against the plain lists of CPlainLists.

const int tSizes[] = {1, 2, 3, 17, 100};

TEST(Reference, CondensingAndPrior) {
  for (int players : tSizes) {
    SCOPED_TRACE(players);
    CResultSet rs =
        RandomGames(unsigned(players) * 7 + 1, players, players * 12 + 5);
    CPlainLists plain(rs);
    CCondensedResults crs(rs);
    ExpectSameLists(plain, crs);
    // The priors add up on the same two objects: nominally 2, 2.37, 0.37, 5.87 and 5.5 after the
    // five steps. Negative steps check that taking a prior out leaves the same float remainders in
    // both.
    for (float prior : {2.0f, 0.37f, -2.0f, 5.5f, -0.37f}) {
      plain.AddPrior(prior);
      crs.AddPrior(prior);
      ExpectSameLists(plain, crs);
    }
  }
}

// ---------------------------------------------------------------------------
// The model, step by step as defined.

double Power10(double x) { return std::pow(10, x * 0.0025); }

// The reference implementation that CBradleyTerry is compared with. It keeps a reference to the
// condensed results, so they must outlive it, and a later AddPrior on them changes what it
// computes. The pointers gamma and next aim into its own v1 and v2, so pass it by reference as
// PlainCovariance does; a copy's pointers would still aim at the first object's arrays.
struct CPlainModel {
  const CCondensedResults& crs;
  const int N;
  double A = 32.8, D = 97.3;
  std::vector<double> velo, v1, v2;
  // gamma is the current set of strengths, 10^(Elo/400), and next the other buffer. UpdateGammas
  // swaps them, so either may point to v1 or v2.
  double* gamma;
  double* next;
  double thetaW = 0, thetaD = 0;

  // Members are initialised in the order of their declaration, so N must stay ahead of the
  // vectors, and the vectors ahead of the two pointers taken from them.
  explicit CPlainModel(const CCondensedResults& c)
      : crs(c),
        N(c.GetPlayers()),
        velo(size_t(N)),
        v1(size_t(N)),
        v2(size_t(N)),
        gamma(v1.data()),
        next(v2.data()) {}

  // One sweep from the last player down to the first. It leaves the new strengths in gamma and the
  // previous ones in next, which is what MM compares right afterwards.
  void UpdateGammas() {
    for (int i = N - 1; i >= 0; i--) {
      if (crs.GetOpponents(i) == 0) {
        // A player without games is nobody's opponent, so this NaN reaches no other strength, and
        // Difference skips it.
        next[i] = NaN;
        continue;
      }
      const double gi = gamma[i];
      double num = 0, den = 0;
      for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) {
        const CCondensedResult& e = crs.GetResult(i, k);
        const int j = e.Opponent;
        // Players above i are already done in this sweep, so their new value is used; those below,
        // and i himself for games against himself, still give the old one. Changing the direction
        // of the sweep changes the iterates.
        const double gj = j > i ? next[j] : gamma[j];
        // Summed in float before it joins the double, which is part of the expected rounding. A
        // draw counts in full, like a win: one win and one draw with White give 2.
        const float s = e.w_ij + e.d_ij + e.l_ji + e.d_ji;
        num += s;
        den +=
            (e.w_ij + e.d_ij) * thetaW / (thetaW * gi + thetaD * gj) +
            (e.w_ji + e.d_ji) * thetaD / (thetaW * gj + thetaD * gi) +
            (e.d_ij + e.l_ij) * thetaW * thetaD / (thetaW * thetaD * gi + gj) +
            (e.d_ji + e.l_ji) / (gi + thetaW * thetaD * gj);
      }
      // A player with neither a win nor a draw has num 0 and gets strength 0, hence a rating of
      // minus infinity in MM.
      next[i] = num / den;
    }
    double* t = gamma;
    gamma = next;
    next = t;
  }

  // Update of White's factor from the current strengths and both current factors. Only the counts
  // with White in player i's hands are read, so a game between two players is not counted again
  // from the opponent's list. White's wins and draws make up num: 6 wins and 2 draws give 8.
  double UpdateThetaW() const {
    double num = 0, den = 0;
    for (int i = N - 1; i >= 0; i--)
      for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) {
        const CCondensedResult& e = crs.GetResult(i, k);
        const double gi = gamma[i], gj = gamma[e.Opponent];
        num += e.w_ij + e.d_ij;
        den += (e.w_ij + e.d_ij) * gi / (thetaW * gi + thetaD * gj) +
               (e.d_ij + e.l_ij) * thetaD * gi / (thetaW * thetaD * gi + gj);
      }
    return num / den;
  }

  double UpdateThetaD() const {
    double num = 0, den = 0;
    for (int i = N - 1; i >= 0; i--)
      for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) {
        const CCondensedResult& e = crs.GetResult(i, k);
        const double gi = gamma[i], gj = gamma[e.Opponent];
        num += e.d_ij;
        den += (e.w_ij + e.d_ij) * gj / (thetaW * gi + thetaD * gj) +
               (e.d_ij + e.l_ij) * thetaW * gi / (thetaW * thetaD * gi + gj);
      }
    const double C = num / den;
    // The positive root of x^2 - 2Cx - 1 = 0. Without draws C is 0 and the factor 1, a draw Elo of
    // 0; C = 0.75 gives 0.75 + 1.25 = 2, about 120 Elo. As C is not negative for non-negative
    // counts, the fitted draw Elo is not either.
    return C + std::sqrt(1 + C * C);
  }

  // Largest relative change, for example |3 - 1| / (3 + 1) = 0.5. The test d > r is false for NaN,
  // so players without games and pairs of zeros (0/0) do not count.
  static double Difference(int n, const double* a, const double* b) {
    double r = 0;
    for (int i = n - 1; i >= 0; i--) {
      const double d = std::fabs(a[i] - b[i]) / (a[i] + b[i]);
      if (d > r) r = d;
    }
    return r;
  }

  // Players without games get 0 and infinite ratings stay out of the mean.
  void MM(int fW, int fD, double epsilon, std::ostream& out) {
    // A factor that is to be fitted starts from 1, which is 0 Elo, whatever A or D held; otherwise
    // it stays fixed at the given Elo value.
    thetaW = fW ? 1 : Power10(A);
    thetaD = fD ? 1 : Power10(D);
    // Each fit starts from equal strengths, so the ratings of an earlier fit have no influence.
    for (int i = 0; i < N; i++) gamma[i] = 1;
    int counter = 0;
    for (;;) {
      UpdateGammas();
      double diff = Difference(N, gamma, next);
      if (fW) {
        const double t = UpdateThetaW();
        // The factors are compared by absolute change, the strengths by relative change; the
        // largest of them decides whether to stop.
        if (std::fabs(thetaW - t) > diff) diff = std::fabs(thetaW - t);
        thetaW = t;
      }
      if (fD) {
        // Uses the thetaW updated just above, so the two updates cannot trade places without
        // changing the result.
        const double t = UpdateThetaD();
        if (std::fabs(thetaD - t) > diff) diff = std::fabs(thetaD - t);
        thetaD = t;
      }
      // The comparison is strict, so epsilon 0 never stops here and the loop runs to its limit.
      // Convergence also leaves before the counter is raised, so the final pass prints no progress
      // line.
      if (diff < epsilon) break;
      counter++;
      if (counter % 100 == 0)
        out << "Iteration " << counter << ": " << diff << " "
            << "\n";
      // Tested after the progress line, so "Iteration 10000" is still printed.
      if (counter == 10000) break;
    }
    for (int i = 0; i < N; i++) velo[size_t(i)] = 400 * std::log10(gamma[i]);
    double sum = 0;
    int count = 0;
    // Summed from the last player down, since another order could round the mean differently.
    // Infinite ratings would make it infinite and every finite rating with it.
    for (int i = N - 1; i >= 0; i--)
      if (crs.GetOpponents(i) > 0 && std::isfinite(velo[size_t(i)])) {
        sum += velo[size_t(i)];
        count++;
      }
    const double mean = count ? sum / count : 0;
    for (int i = 0; i < N; i++)
      if (crs.GetOpponents(i) == 0)
        velo[size_t(i)] = 0;
      else if (std::isfinite(velo[size_t(i)]))
        velo[size_t(i)] -= mean;
    // Only fitted values are written back. Passing a fixed one through log10 could change its last
    // bits.
    if (fW) A = 400 * std::log10(thetaW);
    if (fD) D = 400 * std::log10(thetaD);
  }

  // At the limit the result is the mean of the last two arrays; players
  // without games get 0.
  void ELOstat(double epsilon, std::ostream& out) {
    // Unlike MM, each pass reads only the ratings of the pass before, so oldR and newR stay apart
    // until the swap.
    std::vector<double> oldR(size_t(N), 0.0), newR(size_t(N), 0.0);
    for (int counter = 0;;) {
      double wsum = 0, wtotal = 0;
      for (int i = N - 1; i >= 0; i--) {
        if (crs.GetOpponents(i) == 0) {
          newR[size_t(i)] = NaN;
          continue;
        }
        double G = 0, S = 0, O = 0;
        for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) {
          const CCondensedResult& e = crs.GetResult(i, k);
          const float six = e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji;
          G += six;
          S += e.w_ij + e.l_ji + 0.5f * (e.d_ij + e.d_ji);
          // Opponents' ratings weighted by games, so that O / G is the mean opposition.
          O += six * oldR[size_t(e.Opponent)];
        }
        double p = S / G;
        // Keeps a perfect or zero score finite: at these bounds 400 * log10(p / (1 - p)) is about
        // 600 and -600.
        if (p > 0.9693465699682844) p = 0.9693465699682844;
        if (p < 0.030653430031715508) p = 0.030653430031715508;
        // Mean opposition plus the Elo difference that the score stands for. A score of 0.75
        // against opponents averaging 0 gives 400 * log10(3), about 191.
        newR[size_t(i)] = O / G + 400 * std::log10(p / (1 - p));
        wsum += newR[size_t(i)] * G;
        wtotal += G;
      }
      // Shifts the ratings so that their mean, weighted by games, is 0. With no games at all there
      // is nothing to divide by.
      if (wtotal > 0)
        for (int i = 0; i < N; i++) newR[size_t(i)] -= wsum / wtotal;
      double diff = 0;
      for (int i = 0; i < N; i++)
        if (std::fabs(oldR[size_t(i)] - newR[size_t(i)]) > diff)
          diff = std::fabs(oldR[size_t(i)] - newR[size_t(i)]);
      if (diff < epsilon) {
        // The counter is raised only after a pass that did not converge, hence the + 1. Reaching
        // the limit prints nothing.
        out << counter + 1 << " iterations\n";
        break;
      }
      counter++;
      if (counter == 10000) {
        for (int i = 0; i < N; i++)
          newR[size_t(i)] = (oldR[size_t(i)] + newR[size_t(i)]) / 2;
        break;
      }
      // Not reached on either way out, so newR holds the final ratings after the loop.
      oldR.swap(newR);
    }
    for (int i = 0; i < N; i++)
      velo[size_t(i)] = crs.GetOpponents(i) ? newR[size_t(i)] : 0.0;
  }

  // Rebuilds strengths and factors from the Elo values. Call it before H: MM leaves strengths that
  // are not yet centred, and their rounding differs from that of values derived from velo, A and
  // D.
  void Gammas() {
    thetaW = Power10(A);
    thetaD = Power10(D);
    for (int i = N - 1; i >= 0; i--) gamma[i] = Power10(velo[size_t(i)]);
  }

  // Weight of player i's k-th opponent in the curvature of the log-likelihood. With the common
  // factor, each fraction is a count times p(1 - p) of one logistic term. With all strengths and
  // factors 1, a win gives 1/4, and a draw, which enters two terms, 1/2.
  double H(int i, int k) const {
    const CCondensedResult& e = crs.GetResult(i, k);
    const double gi = gamma[i], gj = gamma[e.Opponent];
    return gi * gj * thetaW * thetaD *
           ((e.w_ij + e.d_ij) / std::pow(thetaW * gi + thetaD * gj, 2) +
            (e.w_ji + e.d_ji) / std::pow(thetaW * gj + thetaD * gi, 2) +
            (e.d_ij + e.l_ij) / std::pow(thetaW * thetaD * gi + gj, 2) +
            (e.d_ji + e.l_ji) / std::pow(gi + thetaW * thetaD * gj, 2));
  }
};

// Crout's decomposition as worded: row-major, one element at a time, the
// terms of each sum subtracted from the element in increasing k.
void PlainDecompose(std::vector<double>& a, std::vector<int>& piv, int n) {
  std::vector<double> scale(static_cast<size_t>(n));
  auto A = [&](int i, int j) -> double& { return a[size_t(i) * n + j]; };
  for (int i = n - 1; i >= 0; i--) {
    piv[size_t(i)] = i;
    double big = 0;
    for (int j = 0; j < n; j++)
      if (std::fabs(A(i, j)) > big) big = std::fabs(A(i, j));
    // A row of zeros gets an infinite scale. Infinity times 0 is NaN, which fails the pivot test
    // below, so such a row is not picked over another.
    scale[size_t(i)] = 1 / big;
  }
  for (int j = 0; j < n; j++) {
    for (int i = 1; i <= j - 1; i++) {
      double s = A(i, j);
      for (int k = 0; k <= i - 1; k++) s -= A(i, k) * A(k, j);
      A(i, j) = s;
    }
    double big = 0;
    int imax = j;
    for (int i = j; i <= n - 1; i++) {
      double s = A(i, j);
      for (int k = 0; k <= j - 1; k++) s -= A(i, k) * A(k, j);
      A(i, j) = s;
      // Strictly greater, so the first of several equal candidates becomes the pivot. Small
      // integer matrices produce many such ties.
      if (scale[size_t(i)] * std::fabs(s) > big) {
        big = scale[size_t(i)] * std::fabs(s);
        imax = i;
      }
    }
    if (imax != j) {
      // Whole rows are exchanged, multipliers to the left included, so that piv describes a
      // permutation of complete rows.
      for (int c = 0; c < n; c++) std::swap(A(imax, c), A(j, c));
      // Only one direction is needed: row j is finished and its scale is not read again.
      scale[size_t(imax)] = scale[size_t(j)];
      std::swap(piv[size_t(j)], piv[size_t(imax)]);
    }
    if (j + 1 < n) {
      // Multiplying by the reciprocal can round differently from dividing by the pivot, so this
      // form is part of the expected bits.
      const double r = 1 / A(j, j);
      for (int i = j + 1; i <= n - 1; i++) A(i, j) *= r;
    }
  }
}

void PlainSolve(const std::vector<double>& lu, const std::vector<int>& piv,
                const double* b, double* x, int n) {
  auto LU = [&](int i, int j) { return lu[size_t(i) * n + j]; };
  if (n == 0) return;
  // Forward substitution on the permuted right-hand side; L has an implied diagonal of 1, so
  // nothing is divided. b is read in pivot order while x is being written, so the two must not
  // overlap.
  x[0] = b[piv[0]];
  for (int c = 1; c <= n - 1; c++) {
    double s = b[piv[size_t(c)]];
    for (int k = 0; k <= c - 1; k++) s -= x[k] * LU(c, k);
    x[c] = s;
  }
  x[n - 1] = x[n - 1] / LU(n - 1, n - 1);
  for (int c = n - 2; c >= 0; c--) {
    double s = x[c];
    for (int k = c + 1; k <= n - 1; k++) s -= x[k] * LU(c, k);
    x[c] = s / LU(c, c);
  }
}

// rows x columns, element (i, j) = sum over k from the last column down of
// b(j, k) a(i, k), from 0.
std::vector<double> PlainProductByTranspose(const std::vector<double>& a,
                                            const std::vector<double>& b,
                                            int rowsA, int rowsB, int n) {
  std::vector<double> p(size_t(rowsA) * rowsB);
  for (int i = rowsA - 1; i >= 0; i--)
    for (int j = rowsB - 1; j >= 0; j--) {
      double s = 0;
      for (int k = n - 1; k >= 0; k--)
        s += b[size_t(j) * n + k] * a[size_t(i) * n + k];
      p[size_t(i) * rowsB + j] = s;
    }
  return p;
}

// The inverse of a symmetric positive definite matrix (n x n, lower
// triangle read) by its Cholesky factor L and X = L^-1, each element in its
// defining order (model/SymmetricInverse.h).
std::vector<double> PlainSymmetricInverse(std::vector<double> a, int n) {
  auto A = [&](int i, int j) -> double& { return a[size_t(i) * n + j]; };
  // Column by column, with the diagonal first because the elements below divide by it. The factor
  // replaces the lower triangle; the upper one keeps its old values and is not read.
  for (int j = 0; j < n; j++)
    for (int i = j; i < n; i++) {
      double s = A(i, j);
      for (int k = 0; k < j; k++) s -= A(i, k) * A(j, k);
      A(i, j) = i == j ? std::sqrt(s) : s / A(j, j);
    }
  std::vector<double> x(size_t(n) * n, 0.0);
  auto X = [&](int i, int j) -> double& { return x[size_t(i) * n + j]; };
  // Columns run from right to left because column j needs the elements X(i, k) with k > j. For the
  // matrix 4 2 / 2 5, L is 2 0 / 1 2 and X is 0.5 0 / -0.25 0.5.
  for (int j = n - 1; j >= 0; j--) {
    X(j, j) = 1 / A(j, j);
    for (int i = j + 1; i < n; i++) {
      double s = 0;
      for (int k = i; k > j; k--) s += X(i, k) * A(k, j);
      X(i, j) = -s / A(j, j);
    }
  }
  std::vector<double> c(size_t(n) * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double s = 0;
      // The inverse is X^T X, and X is zero above its diagonal, so the sum can start at the larger
      // index. In the example above, element (0, 0) is 0.25 + 0.0625 = 5/16.
      for (int k = std::max(i, j); k < n; k++) s += X(k, i) * X(k, j);
      c[size_t(i) * n + j] = s;
    }
  return c;
}

// Covariance over the players with games (the others stay out: variance
// infinite, covariance 0), each step as defined.
std::vector<double> PlainCovariance(CPlainModel& m) {
  const int N = m.N;
  m.Gammas();
  std::vector<int> player;
  std::vector<int> index(size_t(N), -1);
  for (int i = 0; i < N; i++)
    if (m.crs.GetOpponents(i)) {
      index[size_t(i)] = int(player.size());
      player.push_back(i);
    }
  // The last player with games is left out of the system. Each row of the full matrix sums to 0,
  // as only rating differences matter, so the full matrix has no inverse.
  const int M = int(player.size()), n = M - 1;
  std::vector<double> h(size_t(n) * n, 0.0);
  // The square of ln(10) / 400, which turns curvature per natural logarithm of strength into
  // curvature per Elo.
  const double c = 3.3136863190489995e-05;
  for (int a = n - 1; a >= 0; a--) {
    const int i = player[size_t(a)];
    double sum = 0;
    for (int k = m.crs.GetOpponents(i) - 1; k >= 0; k--) {
      const double hij = m.H(i, k);
      sum += hij;
      const int b = index[size_t(m.crs.GetResult(i, k).Opponent)];
      // Games against the left-out player have no column here but still count in the diagonal's
      // sum. The diagonal is written after the loop and so replaces anything stored by an entry of
      // a player against himself.
      if (b != n) h[size_t(a) * n + b] = -c * hij;
    }
    h[size_t(a) * n + a] = c * sum;
  }
  const std::vector<double> inverse = PlainSymmetricInverse(h, n);
  // Centred on the mean: the last player's row and column are 0.
  std::vector<double> C(size_t(M) * M, 0.0), mean(static_cast<size_t>(M));
  for (int a = 0; a < n; a++)
    for (int b = 0; b < n; b++)
      C[size_t(a) * M + b] = inverse[size_t(a) * n + b];
  double total = 0;
  for (int a = 0; a < M; a++) {
    double s = 0;
    for (int b = 0; b < M; b++) s += C[size_t(a) * M + b];
    mean[size_t(a)] = s / M;
    total += mean[size_t(a)];
  }
  // Centring leaves the variance of each difference as it was. With C = 4 0 / 0 0 the means are 2
  // and 0 and grand is 1, giving 1 -1 / -1 1: the difference still has variance 4.
  const double grand = total / M;
  for (int a = 0; a < M; a++)
    for (int b = 0; b < M; b++)
      C[size_t(a) * M + b] =
          C[size_t(a) * M + b] + grand - (mean[size_t(a)] + mean[size_t(b)]);
  std::vector<double> full(size_t(N) * N, 0.0);
  for (int i = 0; i < N; i++)
    if (index[size_t(i)] < 0) full[size_t(i) * N + i] = INFINITY;
  for (int a = 0; a < M; a++)
    for (int b = 0; b < M; b++)
      full[size_t(player[size_t(a)]) * N + player[size_t(b)]] =
          C[size_t(a) * M + b];
  return full;
}

// The length comes from a, so b must hold at least as many values. Any NaN matches any other. The
// assertion ends only this helper at the first mismatch; the calling test goes on.
void ExpectSameVector(const std::vector<double>& a, const double* b,
                      const char* what) {
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_TRUE(SameBits(a[i], b[i]) || (std::isnan(a[i]) && std::isnan(b[i])))
        << what << " " << i << ": " << a[i] << " vs " << b[i];
}

// What f writes to the progress stream it is given.
std::string Progress(const std::function<void(std::ostream*)>& f) {
  std::ostringstream progress;
  f(&progress);
  return progress.str();
}

// One fit to compare. fW and fD tell whether the advantage and the draw Elo are fitted (1) or kept
// at their starting values (0).
struct CFitCase {
  int players;
  float prior;
  int fW, fD;
  double epsilon;
};

// Every step of the fit and of the uncertainty measures, bit for bit, with
// the progress lines; epsilon 0 runs into the iteration limit.
TEST(Reference, FitAndUncertainty) {
  const CFitCase tCase[] = {
      {1, 2, 0, 0, 1e-5},   {2, 2, 1, 1, 1e-5},     {3, 2, 1, 0, 1e-5},
      {17, 2, 0, 1, 1e-5},  {17, 0.5f, 1, 1, 1e-5}, {100, 2, 1, 1, 1e-5},
      {100, 0, 0, 0, 1e-5}, {3, 2, 1, 1, 0},        {17, 2, 0, 0, 0},
  };
  for (const CFitCase& t : tCase) {
    SCOPED_TRACE(testing::Message()
                 << t.players << " players, prior " << t.prior << ", flags "
                 << t.fW << t.fD << ", epsilon " << t.epsilon);
    CResultSet rs =
        RandomGames(unsigned(t.players) + 40, t.players, t.players * 15 + 4);
    CCondensedResults crs(rs);
    crs.AddPrior(t.prior);
    CBradleyTerry bt(crs);
    CPlainModel plain(crs);
    // Both models must start from the same values, since a value that is not fitted enters every
    // probability.
    bt.eloAdvantage = plain.A = 21.5;
    bt.eloDraw = plain.D = 130.25;

    std::ostringstream expected;
    plain.MM(t.fW, t.fD, t.epsilon, expected);
    const std::string out = Progress([&](std::ostream* p) {
      bt.MinorizationMaximization(t.fW, t.fD, t.epsilon, p);
    });
    EXPECT_EQ(expected.str(), out);
    if (t.epsilon == 0) {
      EXPECT_NE(std::string::npos, out.find("Iteration 10000: "));
      EXPECT_EQ(std::string::npos, out.find("Iteration 10100: "));
    }
    ExpectSameVector(plain.velo, bt.velo.data(), "rating");
    EXPECT_TRUE(SameBits(plain.A, bt.eloAdvantage));
    EXPECT_TRUE(SameBits(plain.D, bt.eloDraw));

    // Variances from the diagonal.
    std::vector<double> variance(static_cast<size_t>(t.players)),
        expectVar(static_cast<size_t>(t.players));
    bt.GetVariance(variance.data());
    // Needed before H, so that the strengths come from the final ratings.
    plain.Gammas();
    for (int i = t.players - 1; i >= 0; i--) {
      if (crs.GetOpponents(i) == 0) {
        expectVar[size_t(i)] = -INFINITY;
        continue;
      }
      double sum = 0;
      for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) sum += plain.H(i, k);
      // The constant is the reciprocal of the one in PlainCovariance. Each variance takes the
      // other ratings as fixed, so no matrix has to be inverted.
      expectVar[size_t(i)] = -30177.871521858222 / -sum;
    }
    ExpectSameVector(expectVar, variance.data(), "variance");

    // Full covariance and likelihood of superiority.
    bt.ComputeCovariance();
    const std::vector<double> C = PlainCovariance(plain);
    ASSERT_EQ(t.players, bt.mCovariance.GetRows());
    ASSERT_EQ(t.players, bt.mCovariance.GetColumns());
    ExpectSameVector(C, bt.mCovariance.Row(0), "covariance");
    bt.ComputeLikelihoodOfSuperiority();
    const int N = t.players;
    std::vector<double> los(size_t(N) * N);
    auto Cv = [&](int i, int j) { return C[size_t(i) * N + j]; };
    for (int i = N - 1; i >= 1; i--)
      for (int j = i - 1; j >= 0; j--) {
        // A player without games is in no group: compared with no one.
        if (crs.GetOpponents(i) == 0 || crs.GetOpponents(j) == 0) {
          los[size_t(i) * N + j] = los[size_t(j) * N + i] = NAN;
          continue;
        }
        // Variance of the difference between the two ratings, including their covariance.
        const double V = Cv(j, j) + Cv(i, i) - Cv(j, i) - Cv(i, j);
        const double x =
            (bt.velo[size_t(j)] - bt.velo[size_t(i)]) / std::sqrt(2 * V);
        // Probability that i is stronger than j. Equal ratings give 0.5 both ways; i ahead by 100
        // with V = 10000 gives x = -0.707 and about 0.84, and the mirrored element about 0.16.
        los[size_t(i) * N + j] = std::erfc(x) / 2;
        los[size_t(j) * N + i] = std::erfc(-x) / 2;
      }
    for (int i = 0; i < N; i++) los[size_t(i) * N + i] = 0;
    ExpectSameVector(los, bt.mLOS.Row(0), "likelihood of superiority");

    // ELOstat, its count line and its intervals, on the counts without prior.
    crs.AddPrior(-t.prior);
    // Clears the progress lines of the first fit, so that only ELOstat's own output is compared.
    expected.str("");
    plain.ELOstat(t.epsilon, expected);
    EXPECT_EQ(expected.str(),
              Progress([&](std::ostream* p) { bt.ELOstat(t.epsilon, p); }));
    ExpectSameVector(plain.velo, bt.velo.data(), "ELOstat rating");
    std::vector<double> lower(static_cast<size_t>(N)),
        upper(static_cast<size_t>(N));
    std::vector<double> expectLower(static_cast<size_t>(N)),
        expectUpper(static_cast<size_t>(N));
    bt.ELOstatIntervals(lower.data(), upper.data());
    // Clamps at the same bounds as the iteration, since an interval's end can fall outside 0 to 1,
    // where the logarithm has no finite value.
    auto E = [](double x) {
      x = std::min(x, 0.9693465699682844);
      x = std::max(x, 0.030653430031715508);
      return 400 * std::log10(x / (1 - x));
    };
    for (int i = N - 1; i >= 0; i--) {
      if (crs.GetOpponents(i) == 0) {
        expectLower[size_t(i)] = expectUpper[size_t(i)] = NaN;
        continue;
      }
      double G = 0, S = 0, V = 0;
      for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) {
        const CCondensedResult& e = crs.GetResult(i, k);
        G += e.w_ij + e.d_ij + e.l_ij + e.w_ji + e.d_ji + e.l_ji;
        S += e.w_ij + e.l_ji + 0.5f * (e.d_ij + e.d_ji);
      }
      const double p = S / G;
      for (int k = crs.GetOpponents(i) - 1; k >= 0; k--) {
        const CCondensedResult& e = crs.GetResult(i, k);
        // Squared deviations of the results 1, 0.5 and 0 from the mean score, each times its
        // count.
        V += (e.w_ij + e.l_ji) * (1 - p) * (1 - p) +
             (e.d_ij + e.d_ji) * (0.5 - p) * (0.5 - p) +
             (e.l_ij + e.w_ji) * p * p;
      }
      const double s = std::sqrt(std::max(V, 0.0) / (G * G));
      // Distances from the rating, not end points. Two wins and two losses give p = 0.5, V = 1 and
      // s = 0.25; both ends are clamped, so each distance is about 600.
      expectLower[size_t(i)] = E(p) - E(p - 1.95996 * s);
      expectUpper[size_t(i)] = E(p + 1.95996 * s) - E(p);
    }
    ExpectSameVector(expectLower, lower.data(), "ELOstat lower");
    ExpectSameVector(expectUpper, upper.data(), "ELOstat upper");
  }
}

// Matrices of integers (many ties among the scaled candidates), random reals
// and rows of zeros (infinite scales), decomposed and solved on all columns
// of the identity and on random right-hand sides, in blocks of every width.
// Pairs that met hundreds of times keep their counts apart from the
// entries; the fit reads them the same.
TEST(Reference, FitWithLargeCounts) {
  CResultSet rs = RandomGames(5, 12, 200);
  // Adds 600 games with 3 as White (150 draws, 450 wins), 600 with 7 as White split evenly among
  // the three results, and 300 draws of player 5 with himself.
  for (int g = 0; g < 600; g++) {
    rs.Append(3, 7, g % 4 == 0 ? 1 : 2);
    rs.Append(7, 3, unsigned(g % 3));
    if (g % 2) rs.Append(5, 5, 1);
  }
  CCondensedResults crs(rs);
  crs.AddPrior(2);
  CBradleyTerry bt(crs);
  CPlainModel plain(crs);
  bt.eloAdvantage = plain.A = 21.5;
  bt.eloDraw = plain.D = 130.25;
  std::ostringstream expected;
  plain.MM(1, 1, 1e-5, expected);
  const std::string out = Progress(
      [&](std::ostream* p) { bt.MinorizationMaximization(1, 1, 1e-5, p); });
  EXPECT_EQ(expected.str(), out);
  ExpectSameVector(plain.velo, bt.velo.data(), "rating");
  EXPECT_TRUE(SameBits(plain.A, bt.eloAdvantage));
  EXPECT_TRUE(SameBits(plain.D, bt.eloDraw));
}

TEST(Reference, DecomposeSolveAndProduct) {
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> small(-3, 3);
  std::uniform_real_distribution<double> u(-1, 1);
  // The orders lie on both sides of small powers of two, so that full blocks and leftover rows
  // both occur.
  for (int n : {1, 2, 3, 4, 5, 15, 16, 17, 33, 100}) {
    for (int kind = 0; kind < 3; kind++) {
      SCOPED_TRACE(testing::Message() << "order " << n << " kind " << kind);
      std::vector<double> a(size_t(n) * n);
      for (double& x : a) x = kind == 0 ? small(gen) : u(gen);
      // A zero row makes the matrix singular. The solves then divide by a zero pivot, and the
      // infinities and NaNs must come out in the same places.
      if (kind == 2)
        for (int j = 0; j < n; j++) a[size_t(n / 2) * n + j] = 0;
      std::vector<double> plain = a;
      std::vector<int> piv(static_cast<size_t>(n)),
          plainPiv(static_cast<size_t>(n));
      CLUDecomposition lu(n);
      lu.Decompose(a.data(), piv.data());
      PlainDecompose(plain, plainPiv, n);
      ASSERT_EQ(plainPiv, piv);
      ExpectSameVector(plain, a.data(), "LU");

      for (int count : {1, 15, 16, n + 1}) {
        std::vector<double> b(size_t(count) * n), x(size_t(count) * n);
        for (double& v : b) v = u(gen);
        // Sets just the diagonal element to 1; the rest of each right-hand side stays random.
        // Right-hand sides and solutions are stored as rows.
        for (int r = 0; r < count && r < n; r++) b[size_t(r) * n + r] = 1;
        lu.SolveRows(a.data(), piv.data(), b.data(), x.data(), count);
        std::vector<double> one(static_cast<size_t>(n));
        for (int r = 0; r < count; r++) {
          PlainSolve(plain, plainPiv, &b[size_t(r) * n], one.data(), n);
          ExpectSameVector(one, &x[size_t(r) * n], "solve rows");
          std::vector<double> single(static_cast<size_t>(n));
          // The single solve is a separate entry point and must give the same bits as the solve in
          // blocks.
          lu.Solve(a.data(), piv.data(), &b[size_t(r) * n], single.data());
          ExpectSameVector(one, single.data(), "solve");
        }
      }

      for (int rows : {1, 16, 17, n}) {
        // mP starts empty, so the product also has to give it its size. The n + 2 rows of mB keep
        // the result from being square when rows is n.
        CMatrix mA(rows, n), mB(n + 2, n), mP(0, 0);
        std::vector<double> va(size_t(rows) * n), vb(size_t(n + 2) * n);
        for (double& v : va) v = u(gen);
        for (double& v : vb) v = kind == 0 ? small(gen) : u(gen);
        std::copy(va.begin(), va.end(), mA.Row(0));
        std::copy(vb.begin(), vb.end(), mB.Row(0));
        mP.SetProductByTranspose(mA, mB);
        ASSERT_EQ(rows, mP.GetRows());
        ASSERT_EQ(n + 2, mP.GetColumns());
        ExpectSameVector(PlainProductByTranspose(va, vb, rows, n + 2, n),
                         mP.Row(0), "product");
      }
    }
  }
}

// The blocked inverse of a symmetric matrix against the plain loops, on
// orders around the block size, on several threads and on both widths of
// the inner products; the product is written through a permutation into
// a larger matrix, whose other elements stay as they were.
TEST(Reference, SymmetricInverseInBlocks) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n : {1, 2, 5, 95, 96, 97, 200, 290}) {
    // B B^T + n I: well conditioned, positive definite.
    std::vector<double> b(size_t(n) * n), a(size_t(n) * n);
    for (double& v : b) v = u(gen);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        double s = i == j ? n : 0;
        for (int k = 0; k < n; k++)
          s += b[size_t(i) * n + k] * b[size_t(j) * n + k];
        a[size_t(i) * n + j] = s;
      }
    const std::vector<double> expected = PlainSymmetricInverse(a, n);
    const int wide = n + 3;
    std::vector<int> index(static_cast<size_t>(wide));
    for (int i = 0; i < wide; i++) index[size_t(i)] = i;
    std::shuffle(index.begin(), index.end(), gen);
    // Leaves n distinct targets out of n + 3, in random order, so three rows and columns of the
    // output are not addressed.
    index.resize(static_cast<size_t>(n));
    // Two doubles at a time, then four where the processor has AVX.
    for (const bool fWide : {false, true})
      for (unsigned threads : {1u, 2u, 7u}) {
        SCOPED_TRACE(testing::Message() << "order " << n << ", " << threads
                                        << " threads, wide " << fWide);
        SetWideTiles(fWide);
        // Garbage above the diagonal and past the rows must not matter.
        const size_t stride = size_t(n + SymmetricInverseMargin);
        // Only the lower triangle is filled in below. Any read outside it would spread NaN into
        // the result, where finite values are expected.
        std::vector<double> work(size_t(n) * stride, NaN);
        for (int i = 0; i < n; i++)
          for (int j = 0; j <= i; j++)
            work[size_t(i) * stride + j] = a[size_t(i) * n + j];
        const CSquareView view{work.data(), n, stride};
        // The three calls work in this order on the same storage: the factor replaces the matrix,
        // its inverse replaces the factor, and the product of that inverse goes to out.
        CholeskyFactor(view, threads);
        InvertLowerTriangle(view, threads);
        std::vector<double> out(size_t(wide) * wide, -5.0);
        LowerGramProduct(view, out.data(), size_t(wide), index.data(), threads);
        std::vector<double> got(size_t(n) * n);
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++)
            got[size_t(i) * n + j] =
                out[size_t(index[size_t(i)]) * wide + index[size_t(j)]];
        ExpectSameVector(expected, got.data(), "inverse");
        // The inverse has no element beyond 1/n in size, because every eigenvalue of the matrix is
        // at least n, so -5 can only be an element left alone. For n = 2 that is 25 - 4 = 21 of
        // them.
        const size_t kept = size_t(std::count(out.begin(), out.end(), -5.0));
        EXPECT_EQ(size_t(wide) * wide - size_t(n) * n, kept);
      }
  }
  // The setting outlives the loop, so it is put back to wide for whatever runs next in the same
  // process.
  SetWideTiles(true);
}

}  // namespace
