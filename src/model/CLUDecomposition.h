// LU decomposition with implicit scaling and partial pivoting (Crout), and
// the matching solver, for square row-major matrices of a fixed order.
#ifndef ELORATE_CLUDECOMPOSITION_H
#define ELORATE_CLUDECOMPOSITION_H

#include <memory>

class CLUDecomposition {
 public:
  explicit CLUDecomposition(int n);
  CLUDecomposition(const CLUDecomposition&) = delete;
  CLUDecomposition& operator=(const CLUDecomposition&) = delete;

  // Overwrites pd with L (below the diagonal, unit diagonal implied) and U;
  // row k of the permuted matrix is row piPivot[k] of the input. A singular
  // matrix is not detected: the result then holds infinities or NaNs.
  void Decompose(double* pd, int* piPivot) const;
  // Solves A x = b for the decomposed A; pdX must not overlap pdB.
  void Solve(const double* pdLU, const int* piPivot, const double* pdB,
             double* pdX) const;
  // Solves count systems at once: right-hand side r at pdB + r * n, its
  // solution to pdX + r * n. Each solution is exactly the one of Solve.
  void SolveRows(const double* pdLU, const int* piPivot, const double* pdB,
                 double* pdX, int count) const;

 private:
  int Size;
  std::unique_ptr<double[]> pdScale;  // work array of Decompose
};

#endif
