/*
 * Checks matrix storage, the product by a transpose, and LU decomposition with its solvers.
 * Matrices filled from fixed seeds go through the library code, and the results are compared
 * exactly with plain loops written here, so the order of floating-point operations in those loops
 * matters. Decompose overwrites the matrix with its factors and fills the pivots; the solving
 * calls need both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <vector>

#include "model/CLUDecomposition.h"
#include "model/CMatrix.h"

namespace {

void FillRandom(CMatrix& m, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < m.GetRows(); i++)
    for (int j = 0; j < m.GetColumns(); j++) m.Element(i, j) = u(gen);
}

// The decomposition written the plain way, row-major, one element at a time.
void PlainDecompose(std::vector<double>& a, std::vector<int>& piv, int n) {
  // Reciprocal of each row's largest magnitude, so that pivots are chosen by size relative to
  // their row.
  std::vector<double> scale(n);
  auto A = [&](int i, int j) -> double& { return a[size_t(i) * n + j]; };
  for (int i = n; --i >= 0;) {
    piv[i] = i;
    double big = 0;
    for (int j = 0; j < n; j++)
      if (std::fabs(A(i, j)) > big) big = std::fabs(A(i, j));
    scale[i] = 1 / big;
  }
  for (int j = 0; j < n; j++) {
    // Above the diagonal, row i uses the entries of column j already finished in the rows before
    // it, so i must ascend.
    for (int i = 1; i < j; i++) {
      double s = A(i, j);
      for (int k = 0; k < i; k++) s -= A(i, k) * A(k, j);
      A(i, j) = s;
    }
    double big = 0;
    int imax = j;
    for (int i = j; i < n; i++) {
      double s = A(i, j);
      for (int k = 0; k < j; k++) s -= A(i, k) * A(k, j);
      A(i, j) = s;
      // The strict comparison keeps the first row on a tie, and keeps row j when the whole column
      // is zero.
      if (scale[i] * std::fabs(s) > big) {
        big = scale[i] * std::fabs(s);
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 0; k < n; k++) std::swap(A(imax, k), A(j, k));
      // A one-way copy is enough: row j is finished and its scale is not read again.
      scale[imax] = scale[j];
      std::swap(piv[j], piv[imax]);
    }
    if (j + 1 < n) {
      // Multiplying by the reciprocal can round differently from dividing, which would break the
      // exact comparison.
      double d = 1 / A(j, j);
      for (int i = j + 1; i < n; i++) A(i, j) *= d;
    }
  }
}

}  // namespace

TEST(Matrix, ShapeAndStorage) {
  CMatrix m(0, 0);
  EXPECT_EQ(0, m.GetSize());
  m.SetSize(3, 4);
  EXPECT_EQ(12, m.GetSize());
  EXPECT_EQ(3, m.GetRows());
  EXPECT_EQ(4, m.GetColumns());
  m.Element(2, 3) = 7;
  EXPECT_EQ(7, m.Element(2, 3));
  m.SetSize(0, 0);
  EXPECT_EQ(0, m.GetSize());
  // A matrix without elements still keeps its row count.
  m.SetSize(5, 0);
  EXPECT_EQ(0, m.GetSize());
  EXPECT_EQ(5, m.GetRows());
}

// Shapes around the width of the blocks the product works in: every element
// must be the sum from the last column down to the first, bit for bit.
TEST(Matrix, ProductByTransposeSumsFromTheLastColumn) {
  // Rows of a, rows of b, and the column count they share.
  const int tShape[][3] = {{2, 4, 3}, {1, 1, 1}, {17, 33, 5}, {40, 16, 61}};
  for (const auto& s : tShape) {
    SCOPED_TRACE(testing::Message()
                 << s[0] << " x " << s[2] << " times the transpose of " << s[1]
                 << " x " << s[2]);
    CMatrix a(s[0], s[2]), b(s[1], s[2]), p(0, 0);
    FillRandom(a, 1);
    FillRandom(b, 2);
    p.SetProductByTranspose(a, b);
    ASSERT_EQ(s[0], p.GetRows());
    ASSERT_EQ(s[1], p.GetColumns());
    for (int i = 0; i < s[0]; i++)
      for (int j = 0; j < s[1]; j++) {
        double sum = 0;
        for (int k = s[2]; --k >= 0;) sum += b.Element(j, k) * a.Element(i, k);
        ASSERT_EQ(sum, p.Element(i, j)) << i << " " << j;
      }
  }
}

TEST(Matrix, ProductWithoutColumnsIsZero) {
  CMatrix a(2, 0), b(3, 0), p(0, 0);
  p.SetProductByTranspose(a, b);
  ASSERT_EQ(6, p.GetSize());
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(0.0, p.Element(i, j));
}

TEST(MatrixDeathTest, ProductOfMismatchedShapes) {
  CMatrix a(2, 3), b(3, 2), p(0, 0);
  // A death test matches only stderr, so the child process sends cout there first.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        p.SetProductByTranspose(a, b);
      },
      testing::ExitedWithCode(1),
      "\nFatal error: mA.GetColumns\\(\\) != mB.GetColumns\\(\\)\nFile: "
      "CMatrix.cpp\nLine: [0-9]+\n");
}

// Relative to their rows the first entries are 1/2 and 3/4, so row 1 becomes the pivot. The
// factors are then 3, 4, 1/3 and 2/3, giving x[1] = 3 / (2/3) = 4.5 and x[0] = (6 - 18) / 3 = -4.
TEST(LUDecomposition, TwoByTwoSwapsRows) {
  double a[4] = {1, 2, 3, 4};
  int piv[2];
  CLUDecomposition lu(2);
  lu.Decompose(a, piv);
  EXPECT_EQ(1, piv[0]);
  EXPECT_EQ(0, piv[1]);
  const double b[2] = {5, 6};
  double x[2];
  lu.Solve(a, piv, b, x);
  EXPECT_DOUBLE_EQ(-4, x[0]);
  EXPECT_DOUBLE_EQ(4.5, x[1]);
}

TEST(LUDecomposition, OneByOne) {
  double a[1] = {4};
  // Starts at a wrong index to show that Decompose sets it.
  int piv[1] = {7};
  CLUDecomposition lu(1);
  lu.Decompose(a, piv);
  EXPECT_EQ(0, piv[0]);
  EXPECT_EQ(4, a[0]);
  const double b[1] = {3};
  double x[1];
  lu.Solve(a, piv, b, x);
  EXPECT_EQ(0.75, x[0]);
}

// The decomposition works on a transposed copy and fuses steps; it must give
// the plain algorithm's numbers bit for bit, and solve the systems.
TEST(LUDecomposition, SameAsPlainCroutAndSolves) {
  for (int n : {2, 3, 5, 8, 9, 31, 70}) {
    CMatrix m(n, n);
    FillRandom(m, unsigned(n));
    // Decompose works in place, so both algorithms get copies and m stays intact for the residuals
    // below.
    std::vector<double> a(m.Row(0), m.Row(0) + n * n), plain = a;
    std::vector<int> piv(n), plainPiv(n);
    CLUDecomposition lu(n);
    lu.Decompose(a.data(), piv.data());
    PlainDecompose(plain, plainPiv, n);
    ASSERT_EQ(plainPiv, piv) << n;
    for (int k = 0; k < n * n; k++) ASSERT_EQ(plain[k], a[k]) << n << " " << k;

    // Several right-hand sides at once give Solve's answers exactly.
    const int count = 19;
    // Each row of b is one right-hand side, and the same row of x its solution.
    CMatrix b(count, n), x(count, n);
    FillRandom(b, 99);
    lu.SolveRows(a.data(), piv.data(), b.Row(0), x.Row(0), count);
    for (int r = 0; r < count; r++) {
      std::vector<double> one(n);
      lu.Solve(a.data(), piv.data(), b.Row(r), one.data());
      for (int c = 0; c < n; c++) ASSERT_EQ(one[c], x.Element(r, c));
      for (int i = 0; i < n; i++) {
        double s = 0;
        // Multiplying back by the original matrix checks the solution independently of the
        // factors.
        for (int c = 0; c < n; c++) s += m.Element(i, c) * one[c];
        EXPECT_NEAR(b.Element(r, i), s, 1e-9) << n;
      }
    }
  }
}

// Both rows tie at 1/2, so no swap; the multiplier 2 leaves 4 - 2 * 2 = 0 as the last pivot, and
// solving divides -1 by it.
TEST(LUDecomposition, SingularMatrixGivesNonFiniteValues) {
  double a[4] = {1, 2, 2, 4};
  int piv[2];
  CLUDecomposition lu(2);
  lu.Decompose(a, piv);
  const double b[2] = {1, 1};
  double x[2];
  lu.Solve(a, piv, b, x);
  EXPECT_FALSE(std::isfinite(x[0]) && std::isfinite(x[1]));
}
