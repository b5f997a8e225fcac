#include "model/CMatrix.h"

#include <algorithm>
#include <vector>

#include "base/FatalError.h"
#include "base/Interrupt.h"
#include "model/PanelKernel.h"

CMatrix::CMatrix(int rows, int columns) { SetSize(rows, columns); }

// A size whose memory cannot be had leaves the matrix empty (0 x 0).
void CMatrix::SetSize(int rows, int columns) {
  pdData.reset();
  Size = Rows = Columns = 0;
  if (rows > 0 && columns > 0) {
    pdData.reset(new double[size_t(rows) * size_t(columns)]);
    Size = rows * columns;
  }
  Rows = rows;
  Columns = columns;
}

namespace {

// Rows of mB are taken PanelWidth at a time and interleaved column by
// column, so that one element of mA serves the whole panel.
void FillPanel(const CMatrix& mB, int j0, int width, std::vector<double>& v) {
  const int n = mB.GetColumns();
  for (int k = 0; k < n; k++)
    for (int r = 0; r < PanelWidth; r++)
      v[size_t(k) * PanelWidth + r] = r < width ? mB.Element(j0 + r, k) : 0.0;
}

}  // namespace

// Every element is the sum over k from the last column down to the first of
// mB(j, k) mA(i, k), accumulated from 0.
void CMatrix::SetProductByTranspose(const CMatrix& mA, const CMatrix& mB) {
  FATAL(mA.GetColumns() != mB.GetColumns());
  SetSize(mA.GetRows(), mB.GetRows());
  const int n = mA.GetColumns();
  std::vector<double> vPanel(size_t(std::max(n, 1)) * PanelWidth);
  for (int j0 = 0; j0 < Columns; j0 += PanelWidth) {
    CheckInterrupt();
    const int width = std::min(int(PanelWidth), Columns - j0);
    FillPanel(mB, j0, width, vPanel);
    for (int i = 0; i < Rows; i++) {
      double sum[PanelWidth] = {};
      AccumulatePanel<PanelOp::Add>(sum, mA.Row(i), vPanel.data(), n - 1, n,
                                    -1);
      for (int r = 0; r < width; r++) Element(i, j0 + r) = sum[r];
    }
  }
}
