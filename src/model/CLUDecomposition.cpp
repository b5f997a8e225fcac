#include "model/CLUDecomposition.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/Interrupt.h"
#include "model/PanelKernel.h"

CLUDecomposition::CLUDecomposition(int n)
    : Size(n), pdScale(new double[size_t(std::max(n, 1))]) {}

namespace {

void Transpose(double* pd, int n) {
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      std::swap(pd[size_t(i) * n + j], pd[size_t(j) * n + i]);
}

// col[i] -= l[i] * c for i from begin to n - 1: one step k of the sums that
// complete a column. Four steps are fused when possible; every element still
// receives its terms one after the other in increasing k.
void SubtractColumns(double* col, const double* pd, int n, int j) {
  int k = 0;
  for (; k + 4 <= j; k += 4) {
    const double* l0 = pd + size_t(k) * n;
    const double* l1 = l0 + n;
    const double* l2 = l1 + n;
    const double* l3 = l2 + n;
    // The first three elements below the block take fewer terms.
    const double c0 = col[k];
    col[k + 1] -= l0[k + 1] * c0;
    const double c1 = col[k + 1];
    col[k + 2] -= l0[k + 2] * c0;
    col[k + 2] -= l1[k + 2] * c1;
    const double c2 = col[k + 2];
    col[k + 3] -= l0[k + 3] * c0;
    col[k + 3] -= l1[k + 3] * c1;
    col[k + 3] -= l2[k + 3] * c2;
    const double c3 = col[k + 3];
    for (int i = k + 4; i < n; i++) {
      double s = col[i];
      s -= l0[i] * c0;
      s -= l1[i] * c1;
      s -= l2[i] * c2;
      s -= l3[i] * c3;
      col[i] = s;
    }
  }
  for (; k < j; k++) {
    const double* l = pd + size_t(k) * n;
    const double c = col[k];
    for (int i = k + 1; i < n; i++) col[i] -= l[i] * c;
  }
}

}  // namespace

// Crout's method, column by column. Element (i, j) of column j becomes
// a(i, j) - a(i, 0) a(0, j) - ... - a(i, m - 1) a(m - 1, j), the terms
// subtracted one by one in that order, with m = min(i, j). The matrix is
// worked on in transposed form, so that a column is contiguous in memory,
// and turned back at the end.
void CLUDecomposition::Decompose(double* pd, int* piPivot) const {
  const int n = Size;
  for (int i = n; --i >= 0;) {
    piPivot[i] = i;
    double big = 0;
    for (int j = 0; j < n; j++)
      big = std::max(big, std::fabs(pd[size_t(i) * n + j]));
    pdScale[i] = 1.0 / big;
  }

  Transpose(pd, n);
  for (int j = 0; j < n; j++) {
    CheckInterrupt();
    double* col = pd + size_t(j) * n;
    SubtractColumns(col, pd, n, j);

    double big = 0;
    int imax = j;
    for (int i = j; i < n; i++) {
      const double t = pdScale[i] * std::fabs(col[i]);
      if (t > big) {
        big = t;
        imax = i;
      }
    }
    if (imax != j) {
      for (int c = 0; c < n; c++)
        std::swap(pd[size_t(c) * n + imax], pd[size_t(c) * n + j]);
      pdScale[imax] = pdScale[j];
      std::swap(piPivot[j], piPivot[imax]);
    }

    if (j + 1 < n) {
      const double factor = 1.0 / col[j];
      for (int i = j + 1; i < n; i++) col[i] *= factor;
    }
  }
  Transpose(pd, n);
}

void CLUDecomposition::Solve(const double* pdLU, const int* piPivot,
                             const double* pdB, double* pdX) const {
  const int n = Size;
  for (int c = 0; c < n; c++) {
    const double* lu = pdLU + size_t(c) * n;
    double s = pdB[piPivot[c]];
    for (int k = 0; k < c; k++) s -= pdX[k] * lu[k];
    pdX[c] = s;
  }
  for (int c = n; --c >= 0;) {
    const double* lu = pdLU + size_t(c) * n;
    double s = pdX[c];
    for (int k = c + 1; k < n; k++) s -= pdX[k] * lu[k];
    pdX[c] = s / lu[c];
  }
}

// Right-hand sides are solved PanelWidth at a time: the unknowns of the
// block are kept interleaved, element k of every system side by side, so
// that one element of LU serves all of them and each keeps its own chain of
// operations.

void CLUDecomposition::SolveRows(const double* pdLU, const int* piPivot,
                                 const double* pdB, double* pdX,
                                 int count) const {
  const int n = Size;
  if (n == 0) return;
  std::vector<double> vWork(size_t(n) * PanelWidth);
  double* w = vWork.data();
  for (int r0 = 0; r0 < count; r0 += PanelWidth) {
    CheckInterrupt();
    const int width = std::min(int(PanelWidth), count - r0);
    const double* b = pdB + size_t(r0) * n;

    // Forward: x[c] = b[piPivot[c]] - x[0] LU(c, 0) - ... - x[c-1] LU(c, c-1).
    for (int c = 0; c < n; c++) {
      double* s = w + size_t(c) * PanelWidth;
      for (int r = 0; r < PanelWidth; r++)
        s[r] = r < width ? b[size_t(r) * n + piPivot[c]] : 0.0;
      AccumulatePanel<PanelOp::Subtract>(s, pdLU + size_t(c) * n, w, 0, c, 1);
    }

    // Back: x[c] = (x[c] - x[c+1] LU(c, c+1) - ... - x[n-1] LU(c, n-1)) / LU(c,
    // c).
    for (int c = n; --c >= 0;) {
      double* s = w + size_t(c) * PanelWidth;
      const double* lu = pdLU + size_t(c) * n;
      AccumulatePanel<PanelOp::Subtract>(s, lu, w, c + 1, n - c - 1, 1);
      for (int r = 0; r < PanelWidth; r++) s[r] /= lu[c];
    }

    for (int r = 0; r < width; r++)
      for (int c = 0; c < n; c++)
        pdX[size_t(r0 + r) * n + c] = w[size_t(c) * PanelWidth + r];
  }
}
