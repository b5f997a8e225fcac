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
// sum per row of the panel.
enum { Panel = 16 };

void FillPanel(const CMatrix& mB, int j0, int width, std::vector<double>& v) {
  const int n = mB.GetColumns();
  for (int k = 0; k < n; k++)
    for (int r = 0; r < Panel; r++)
      v[size_t(k) * Panel + r] = r < width ? mB.Element(j0 + r, k) : 0.0;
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
      const double* a = mA.Row(i);
      double sum[Panel] = {};
      for (int k = n; --k >= 0;) {
        const double x = a[k];
        const double* p = &vPanel[size_t(k) * Panel];
        for (int r = 0; r < Panel; r++) sum[r] += p[r] * x;
      }
      for (int r = 0; r < width; r++) Element(i, j0 + r) = sum[r];
    }
  }
}
