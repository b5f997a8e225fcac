// The inverse of a symmetric positive definite matrix by its Cholesky
// factor, in blocks spread over several threads. Every element is computed
// by a fixed sequence of operations, the same whatever the block size and
// the number of threads, so that the result never depends on them:
//
//   factor   l(i, j) = (a(i, j) - l(i, 0) l(j, 0) - ... - l(i, j-1) l(j, j-1))
//                      / l(j, j), l(j, j) = sqrt(a(j, j) - l(j, 0)^2 - ...);
//   inverse  x(j, j) = 1 / l(j, j), and for i > j
//            x(i, j) = -(0 + x(i, i) l(i, j) + x(i, i-1) l(i-1, j) + ...
//                        + x(i, j+1) l(j+1, j)) / l(j, j);
//   product  c(i, j) = 0 + x(m, i) x(m, j) + x(m+1, i) x(m+1, j) + ...
//                      + x(n-1, i) x(n-1, j), m = max(i, j),
//
// each sum taken from left to right (no fused multiply-add), so that
// c = X^T X = A^-1 with X = L^-1. Matrices are row-major with a row stride
// of at least n + SymmetricInverseMargin: the few elements past a row's
// last column are read (what they hold is never used) and never written.
// The factor keeps a transposed copy of its blocks below the diagonal
// block in the upper triangle, which the inverse reads; otherwise only the
// lower triangles matter. A matrix that is not positive definite is not
// detected: its result holds NaNs or infinities.
#ifndef ELORATE_SYMMETRICINVERSE_H
#define ELORATE_SYMMETRICINVERSE_H

#include <cstddef>

const int SymmetricInverseMargin = 8;

// A view of a square matrix: element (i, j) at pd[i * stride + j].
struct CSquareView {
  double* pd;
  int n;
  std::size_t stride;
  double& operator()(int i, int j) const { return pd[i * stride + j]; }
};

// The lower triangle of a becomes L, with a = L L^T (and the upper one
// holds L^T but in the diagonal blocks).
void CholeskyFactor(const CSquareView& a, unsigned threads);

// The lower triangle of l (as CholeskyFactor left it) becomes L^-1.
void InvertLowerTriangle(const CSquareView& l, unsigned threads);

// c = X^T X from the lower triangle of x (X = L^-1): element (i, j) of c,
// and (j, i) with it, is written at out[index[i] * outStride + index[j]].
// out must not overlap x.
void LowerGramProduct(const CSquareView& x, double* out, std::size_t outStride,
                      const int* index, unsigned threads);

// The inner products on four doubles at a time (AVX), where the processor
// has them: the same results, faster. For tests: false keeps to two at a
// time; returns the setting before.
bool SetWideTiles(bool fWanted);

#endif
