#include "model/SymmetricInverse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Interrupt.h"
#include "base/Parallel.h"

namespace {

// Rows and columns of a block: one task's share. A multiple of the tile.
const int BlockSize = 64;
// Terms of the final product packed at a time, so that they stay in cache.
const int ProductDepth = 128;
// Rows of a tile of the inner kernel, and its columns.
const int TileSize = 4;

// Two doubles side by side: plain SSE2 on x86-64, no fused multiply-add
// (the compiler contracts nothing in standard C++ mode).
typedef double Pair __attribute__((vector_size(16)));

inline Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

inline Pair Both(double x) { return Pair{x, x}; }

// Packed operands of the product of 4 x 4 tiles. Left operand A: per tile
// of four rows, element (r, k) twice at tile[(k * 4 + r) * 2]. Right
// operand B: per tile of four columns, element (k, c) at tile[k * 4 + c].
const std::size_t LeftWidth = 2 * TileSize;
const std::size_t RightWidth = TileSize;

// acc (a 4 x 4 tile, row-major) += or -= sum over k < count of
// A(r, k) B(k, c), each element taking its terms one by one in k.
template <bool Subtract>
void Tile(double* acc, const double* a, const double* b, int count) {
  Pair c00 = Load(acc), c01 = Load(acc + 2);
  Pair c10 = Load(acc + 4), c11 = Load(acc + 6);
  Pair c20 = Load(acc + 8), c21 = Load(acc + 10);
  Pair c30 = Load(acc + 12), c31 = Load(acc + 14);
  for (int k = 0; k < count; k++, a += LeftWidth, b += RightWidth) {
    const Pair b0 = Load(b), b1 = Load(b + 2);
    const Pair a0 = Load(a), a1 = Load(a + 2);
    const Pair a2 = Load(a + 4), a3 = Load(a + 6);
    if constexpr (Subtract) {
      c00 -= a0 * b0, c01 -= a0 * b1, c10 -= a1 * b0, c11 -= a1 * b1;
      c20 -= a2 * b0, c21 -= a2 * b1, c30 -= a3 * b0, c31 -= a3 * b1;
    } else {
      c00 += a0 * b0, c01 += a0 * b1, c10 += a1 * b0, c11 += a1 * b1;
      c20 += a2 * b0, c21 += a2 * b1, c30 += a3 * b0, c31 += a3 * b1;
    }
  }
  Store(acc, c00), Store(acc + 2, c01), Store(acc + 4, c10);
  Store(acc + 6, c11), Store(acc + 8, c20), Store(acc + 10, c21);
  Store(acc + 12, c30), Store(acc + 14, c31);
}

// A packed operand: tile t at pd + t * tileStride.
struct CPacked {
  const double* pd;
  std::size_t tileStride;
  const double* TileAt(int first, std::size_t offset) const {
    return pd + std::size_t(first / TileSize) * tileStride + offset;
  }
};

// c(r, q) -= or += sum over k < count of A(r, k) B(k, q) for r < rows and
// q < columns (q <= r alone when lower); c's row stride is ldc.
template <bool Subtract>
void PackedProduct(double* c, std::size_t ldc, int rows, int columns,
                   const double* a, std::size_t aTile, const double* b,
                   std::size_t bTile, int count, bool lower) {
  for (int r0 = 0; r0 < rows; r0 += TileSize)
    for (int q0 = 0; q0 < columns && !(lower && q0 > r0); q0 += TileSize) {
      const int height = std::min(TileSize, rows - r0);
      const int width = std::min(TileSize, columns - q0);
      double acc[TileSize * TileSize] = {};
      for (int r = 0; r < height; r++)
        for (int q = 0; q < width; q++)
          acc[r * TileSize + q] = c[(r0 + r) * ldc + q0 + q];
      Tile<Subtract>(acc, a + std::size_t(r0 / TileSize) * aTile,
                     b + std::size_t(q0 / TileSize) * bTile, count);
      for (int r = 0; r < height; r++)
        for (int q = 0; q < width && !(lower && q0 + q > r0 + r); q++)
          c[(r0 + r) * ldc + q0 + q] = acc[r * TileSize + q];
    }
}

int Tiles(int n) { return (n + TileSize - 1) / TileSize; }

// Packs rows < rows of A, terms < count, element (r, k) = get(r, k); the
// rows beyond are 0.
template <class Get>
void PackLeft(double* pd, std::size_t tileStride, int rows, int count,
              const Get& get) {
  for (int r0 = 0; r0 < rows; r0 += TileSize) {
    double* tile = pd + std::size_t(r0 / TileSize) * tileStride;
    for (int k = 0; k < count; k++)
      for (int r = 0; r < TileSize; r++) {
        const double x = r0 + r < rows ? get(r0 + r, k) : 0.0;
        tile[(k * TileSize + r) * 2] = tile[(k * TileSize + r) * 2 + 1] = x;
      }
  }
}

template <class Get>
void PackRight(double* pd, std::size_t tileStride, int columns, int count,
               const Get& get) {
  for (int q0 = 0; q0 < columns; q0 += TileSize) {
    double* tile = pd + std::size_t(q0 / TileSize) * tileStride;
    for (int k = 0; k < count; k++)
      for (int q = 0; q < TileSize; q++)
        tile[k * TileSize + q] = q0 + q < columns ? get(k, q0 + q) : 0.0;
  }
}

// Work arrays of a task, kept by each thread from one task to the next.
std::vector<double>& Scratch(int which) {
  static thread_local std::vector<double> vScratch[3];
  return vScratch[which];
}

double* ScratchOf(int which, std::size_t size) {
  std::vector<double>& v = Scratch(which);
  if (v.size() < size) v.resize(size);
  return v.data();
}

struct CBlock {
  int first, size;
};

CBlock BlockOf(int n, int b) {
  const int first = b * BlockSize;
  return {first, std::min(BlockSize, n - first)};
}

int Blocks(int n) { return (n + BlockSize - 1) / BlockSize; }

// The lower triangle's blocks (i, j), j <= i, i from first on, in the
// order of rows.
std::vector<std::pair<int, int>> LowerBlocks(int first, int last) {
  std::vector<std::pair<int, int>> v;
  for (int i = first; i < last; i++)
    for (int j = first; j <= i; j++) v.emplace_back(i, j);
  return v;
}

// Rows of a transposed work block handled at once: four pairs in registers.
const int Strip = 8;

int Padded(int n) { return (n + Strip - 1) / Strip * Strip; }

//////////////////////////////////////////////////////////////////////////////
// Factor
//////////////////////////////////////////////////////////////////////////////

void FactorDiagonalBlock(const CSquareView& a, CBlock k) {
  for (int j = k.first; j < k.first + k.size; j++)
    for (int i = j; i < k.first + k.size; i++) {
      double s = a(i, j);
      for (int m = k.first; m < j; m++) s -= a(i, m) * a(j, m);
      a(i, j) = i == j ? std::sqrt(s) : s / a(j, j);
    }
}

// Rows of block rows of the panel below the diagonal block k: each row i
// solved against the block's factor, l(i, j) = (a(i, j) - sum) / l(j, j),
// on a transposed copy so that Strip rows go side by side.
void SolvePanelBlock(const CSquareView& a, CBlock k, CBlock rows) {
  const int width = Padded(rows.size);
  double* t = ScratchOf(0, std::size_t(k.size) * width);
  for (int j = 0; j < k.size; j++)
    for (int r = 0; r < width; r++)
      t[j * width + r] = r < rows.size ? a(rows.first + r, k.first + j) : 0.0;
  for (int j = 0; j < k.size; j++) {
    double* tj = t + j * width;
    const double diagonal = a(k.first + j, k.first + j);
    for (int r = 0; r < width; r += Strip) {
      Pair s0 = Load(tj + r), s1 = Load(tj + r + 2);
      Pair s2 = Load(tj + r + 4), s3 = Load(tj + r + 6);
      for (int m = 0; m < j; m++) {
        const Pair l = Both(a(k.first + j, k.first + m));
        const double* tm = t + m * width + r;
        s0 -= Load(tm) * l, s1 -= Load(tm + 2) * l;
        s2 -= Load(tm + 4) * l, s3 -= Load(tm + 6) * l;
      }
      const Pair d = Both(diagonal);
      Store(tj + r, s0 / d), Store(tj + r + 2, s1 / d);
      Store(tj + r + 4, s2 / d), Store(tj + r + 6, s3 / d);
    }
  }
  for (int r = 0; r < rows.size; r++)
    for (int j = 0; j < k.size; j++)
      a(rows.first + r, k.first + j) = t[j * width + r];
}

}  // namespace

void CholeskyFactor(const CSquareView& a, unsigned threads) {
  const int n = a.n, blocks = Blocks(n);
  std::vector<double> vLeft, vRight;
  for (int b = 0; b < blocks; b++) {
    CheckInterrupt();
    const CBlock k = BlockOf(n, b);
    FactorDiagonalBlock(a, k);
    if (b + 1 == blocks) break;
    RunTasks(threads, std::size_t(blocks - b - 1), [&](std::size_t t) {
      SolvePanelBlock(a, k, BlockOf(n, b + 1 + int(t)));
    });

    // The panel below the diagonal block, packed as both operands of the
    // update of the rest: a(i, j) -= sum over the block's m of l(i, m) l(j, m).
    const int first = k.first + k.size, rest = n - first;
    const std::size_t leftTile = std::size_t(k.size) * LeftWidth;
    const std::size_t rightTile = std::size_t(k.size) * RightWidth;
    vLeft.resize(std::size_t(Tiles(rest)) * leftTile);
    vRight.resize(std::size_t(Tiles(rest)) * rightTile);
    auto panel = [&](int r, int m) { return a(first + r, k.first + m); };
    PackLeft(vLeft.data(), leftTile, rest, k.size, panel);
    PackRight(vRight.data(), rightTile, rest, k.size,
              [&](int m, int q) { return panel(q, m); });

    const std::vector<std::pair<int, int>> vTask = LowerBlocks(b + 1, blocks);
    RunTasks(threads, vTask.size(), [&](std::size_t t) {
      const CBlock i = BlockOf(n, vTask[t].first);
      const CBlock j = BlockOf(n, vTask[t].second);
      const int ri = i.first - first, rj = j.first - first;
      PackedProduct<true>(
          &a(i.first, j.first), a.stride, i.size, j.size,
          vLeft.data() + std::size_t(ri / TileSize) * leftTile, leftTile,
          vRight.data() + std::size_t(rj / TileSize) * rightTile, rightTile,
          k.size, i.first == j.first);
    });
  }
}

namespace {

//////////////////////////////////////////////////////////////////////////////
// Inverse of the factor
//////////////////////////////////////////////////////////////////////////////

// Finishes the columns of block j of X in the rows of block i, on a
// transposed work block t (t[c * width + r]: x(i.first + r, j.first + c))
// that holds the sums over the later blocks: the terms of block j are
// added, from its last column down, and each column divided. lJ is block
// j's original factor (lJ[r * j.size + c]: l(j.first + r, j.first + c)).
void FinishColumns(double* t, int width, CBlock j, const double* lJ,
                   bool diagonal) {
  for (int c = j.size; --c >= 0;) {
    double* tc = t + c * width;
    const double l = lJ[c * j.size + c];
    for (int r = 0; r < width; r += Strip) {
      Pair s0 = Load(tc + r), s1 = Load(tc + r + 2);
      Pair s2 = Load(tc + r + 4), s3 = Load(tc + r + 6);
      for (int m = j.size; --m > c;) {
        const Pair f = Both(lJ[m * j.size + c]);
        const double* tm = t + m * width + r;
        s0 += Load(tm) * f, s1 += Load(tm + 2) * f;
        s2 += Load(tm + 4) * f, s3 += Load(tm + 6) * f;
      }
      const Pair d = Both(-l);
      Store(tc + r, s0 / d), Store(tc + r + 2, s1 / d);
      Store(tc + r + 4, s2 / d), Store(tc + r + 6, s3 / d);
    }
    // In the diagonal block the upper elements stay 0 for the columns
    // still to come, and the diagonal is the reciprocal.
    if (diagonal) {
      for (int r = 0; r < c; r++) tc[r] = 0;
      tc[c] = 1 / l;
    }
  }
}

// Block (i, j) of X, i below j: the sums over the blocks from i's down to
// the one after j, then FinishColumns. left: block column j of L packed
// as left operand, row m of it from the last row of the matrix up.
void InvertBlock(const CSquareView& l, CBlock i, CBlock j, const CPacked& left,
                 const double* lJ) {
  const int width = Padded(i.size);
  double* t = ScratchOf(0, std::size_t(j.size) * width);
  std::fill(t, t + std::size_t(j.size) * width, 0.0);
  if (i.first != j.first) {
    // Terms k from the last row of block i down to the row after block j;
    // x(r, k) is 0 above the diagonal.
    const int top = i.first + i.size - 1, count = top - (j.first + j.size) + 1;
    const std::size_t rightTile = std::size_t(count) * RightWidth;
    double* right = ScratchOf(1, std::size_t(Tiles(i.size)) * rightTile);
    PackRight(right, rightTile, i.size, count, [&](int m, int r) {
      const int k = top - m;
      return k <= i.first + r ? l(i.first + r, k) : 0.0;
    });
    const std::size_t start = std::size_t(l.n - 1 - top) * LeftWidth;
    PackedProduct<false>(t, std::size_t(width), j.size, i.size,
                         left.TileAt(0, start), left.tileStride, right,
                         rightTile, count, false);
  }
  FinishColumns(t, width, j, lJ, i.first == j.first);
  for (int r = 0; r < i.size; r++)
    for (int c = 0; c < j.size && !(i.first == j.first && c > r); c++)
      l(i.first + r, j.first + c) = t[c * width + r];
}

}  // namespace

// Block columns from the last: a column's blocks need the finished blocks
// of the columns after it, and the original factor of its own column,
// copied first since its blocks are overwritten as they are done.
void InvertLowerTriangle(const CSquareView& l, unsigned threads) {
  const int n = l.n, blocks = Blocks(n);
  std::vector<double> vLeft, vDiagonal;
  for (int b = blocks; --b >= 0;) {
    CheckInterrupt();
    const CBlock j = BlockOf(n, b);
    vDiagonal.resize(std::size_t(j.size) * j.size);
    for (int r = 0; r < j.size; r++)
      for (int c = 0; c <= r; c++)
        vDiagonal[r * j.size + c] = l(j.first + r, j.first + c);
    const int below = n - (j.first + j.size);
    const std::size_t leftTile = std::size_t(below) * LeftWidth;
    vLeft.resize(std::size_t(Tiles(j.size)) * leftTile);
    PackLeft(vLeft.data(), leftTile, j.size, below,
             [&](int c, int m) { return l(n - 1 - m, j.first + c); });
    const CPacked left{vLeft.data(), leftTile};
    // The longest blocks, lowest in the column, first.
    RunTasks(threads, std::size_t(blocks - b), [&](std::size_t t) {
      InvertBlock(l, BlockOf(n, blocks - 1 - int(t)), j, left,
                  vDiagonal.data());
    });
  }
}

namespace {

//////////////////////////////////////////////////////////////////////////////
// Product X^T X
//////////////////////////////////////////////////////////////////////////////

// Block (i, j) of X^T X, j <= i: sum over k from i's first row of
// x(k, r) x(k, c), ProductDepth rows of X at a time; x is 0 above the
// diagonal.
void GramBlock(const CSquareView& x, CBlock i, CBlock j, double* out,
               std::size_t outStride, const int* index) {
  const bool diagonal = i.first == j.first;
  double* c = ScratchOf(0, std::size_t(BlockSize) * BlockSize);
  std::fill(c, c + std::size_t(BlockSize) * BlockSize, 0.0);
  for (int k0 = i.first; k0 < x.n; k0 += ProductDepth) {
    const int count = std::min(ProductDepth, x.n - k0);
    const std::size_t leftTile = std::size_t(count) * LeftWidth;
    const std::size_t rightTile = std::size_t(count) * RightWidth;
    double* left = ScratchOf(1, std::size_t(Tiles(i.size)) * leftTile);
    double* right = ScratchOf(2, std::size_t(Tiles(j.size)) * rightTile);
    auto element = [&](int k, int column) {
      return column <= k ? x(k, column) : 0.0;
    };
    PackLeft(left, leftTile, i.size, count,
             [&](int r, int m) { return element(k0 + m, i.first + r); });
    PackRight(right, rightTile, j.size, count,
              [&](int m, int q) { return element(k0 + m, j.first + q); });
    PackedProduct<false>(c, BlockSize, i.size, j.size, left, leftTile, right,
                         rightTile, count, diagonal);
  }
  for (int r = 0; r < i.size; r++)
    for (int q = 0; q < j.size && !(diagonal && q > r); q++) {
      const double v = c[r * BlockSize + q];
      const std::size_t a = std::size_t(index[i.first + r]);
      const std::size_t b = std::size_t(index[j.first + q]);
      out[a * outStride + b] = out[b * outStride + a] = v;
    }
}

}  // namespace

void LowerGramProduct(const CSquareView& x, double* out, std::size_t outStride,
                      const int* index, unsigned threads) {
  CheckInterrupt();
  // In the order of rows: the blocks of the first rows take the most terms.
  const std::vector<std::pair<int, int>> vTask = LowerBlocks(0, Blocks(x.n));
  RunTasks(threads, vTask.size(), [&](std::size_t t) {
    if (t % 64 == 0) CheckInterrupt();
    GramBlock(x, BlockOf(x.n, vTask[t].first), BlockOf(x.n, vTask[t].second),
              out, outStride, index);
  });
}
