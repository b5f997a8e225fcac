#include "model/CMatrix.h"

#include <algorithm>
#include <vector>

#include "results/FatalError.h"

CMatrix::CMatrix(int rows, int columns) { SetSize(rows, columns); }

void CMatrix::SetSize(int rows, int columns) {
  Rows = rows;
  Columns = columns;
  pdData.reset();
  Size = 0;
  if (rows > 0 && columns > 0) {
    Size = rows * columns;
    pdData.reset(new double[size_t(Size)]);
  }
}

namespace {

// Rows of mB are taken Panel at a time and interleaved column by column, so
// that the inner loop runs over contiguous memory and keeps one independent
// sum per row of the panel, in registers.
enum { Panel = 16 };

void FillPanel(const CMatrix& mB, int j0, int width, std::vector<double>& v) {
  const int n = mB.GetColumns();
  for (int k = 0; k < n; k++)
    for (int r = 0; r < Panel; r++)
      v[size_t(k) * Panel + r] = r < width ? mB.Element(j0 + r, k) : 0.0;
}

// sum[r] = the sum over k from n - 1 down to 0 of panel(k, r) a[k].
void PanelSums(const double* a, const double* panel, int n, double* sum) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
  double s8 = 0, s9 = 0, s10 = 0, s11 = 0, s12 = 0, s13 = 0, s14 = 0, s15 = 0;
  for (int k = n; --k >= 0;) {
    const double x = a[k];
    const double* p = panel + size_t(k) * Panel;
    s0 += p[0] * x, s1 += p[1] * x, s2 += p[2] * x, s3 += p[3] * x;
    s4 += p[4] * x, s5 += p[5] * x, s6 += p[6] * x, s7 += p[7] * x;
    s8 += p[8] * x, s9 += p[9] * x, s10 += p[10] * x, s11 += p[11] * x;
    s12 += p[12] * x, s13 += p[13] * x, s14 += p[14] * x, s15 += p[15] * x;
  }
  const double t[Panel] = {s0, s1, s2,  s3,  s4,  s5,  s6,  s7,
                           s8, s9, s10, s11, s12, s13, s14, s15};
  for (int r = 0; r < Panel; r++) sum[r] = t[r];
}

}  // namespace

// Every element is the sum over k from the last column down to the first of
// mB(j, k) mA(i, k), accumulated from 0.
void CMatrix::SetProductByTranspose(const CMatrix& mA, const CMatrix& mB) {
  FATAL(mA.GetColumns() != mB.GetColumns());
  SetSize(mA.GetRows(), mB.GetRows());
  const int n = mA.GetColumns();
  std::vector<double> vPanel(size_t(std::max(n, 1)) * Panel);
  for (int j0 = 0; j0 < Columns; j0 += Panel) {
    const int width = std::min(int(Panel), Columns - j0);
    FillPanel(mB, j0, width, vPanel);
    for (int i = 0; i < Rows; i++) {
      double sum[Panel];
      PanelSums(mA.Row(i), vPanel.data(), n, sum);
      for (int r = 0; r < width; r++) Element(i, j0 + r) = sum[r];
    }
  }
}
