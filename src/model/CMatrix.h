// Dense row-major matrix of doubles.
#ifndef ELORATE_CMATRIX_H
#define ELORATE_CMATRIX_H

#include <memory>

class CMatrix {
 public:
  CMatrix(int rows, int columns);
  CMatrix(const CMatrix&) = delete;
  CMatrix& operator=(const CMatrix&) = delete;

  // Drops the contents, even when the shape stays; elements are left
  // uninitialised. When the memory cannot be had (std::bad_alloc) the
  // matrix is left empty, 0 x 0.
  void SetSize(int rows, int columns);
  int GetRows() const { return Rows; }
  int GetColumns() const { return Columns; }
  int GetSize() const { return Size; }

  double& Element(int i, int j) { return pdData[long(i) * Columns + j]; }
  double Element(int i, int j) const { return pdData[long(i) * Columns + j]; }
  double* Row(int i) { return pdData.get() + long(i) * Columns; }
  const double* Row(int i) const { return pdData.get() + long(i) * Columns; }

  // this = mA times the transpose of mB; neither may be this matrix.
  void SetProductByTranspose(const CMatrix& mA, const CMatrix& mB);

 private:
  std::unique_ptr<double[]> pdData;
  int Size = 0;
  int Rows = 0;
  int Columns = 0;
};

#endif
