#include "model/SymmetricInverse.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "base/Interrupt.h"
#include "base/Parallel.h"

namespace {

// Rows and columns of a block: one task's share. A multiple of the tile.
const int BlockSize = 96;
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

#if defined(__x86_64__) && defined(__GNUC__)
#define ELORATE_WIDE_TILES 1
// Four doubles side by side (AVX), for two tiles of columns at once. Each
// element still takes its products one by one in k, as in Tile, with
// separate multiplications and additions: the results are the same bits.
typedef double Quad __attribute__((vector_size(32)));

template <bool Subtract>
__attribute__((target("avx"))) inline void WideStep(Quad& c0, Quad& c1,
                                                    double e, Quad x0,
                                                    Quad x1) {
  const Quad f = {e, e, e, e};
  if constexpr (Subtract) {
    c0 -= f * x0;
    c1 -= f * x1;
  } else {
    c0 += f * x0;
    c1 += f * x1;
  }
}

__attribute__((target("avx"))) inline Quad LoadQuad(const double* p) {
  Quad v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

__attribute__((target("avx"))) inline void StoreQuad(double* p, Quad v) {
  std::memcpy(p, &v, sizeof v);
}

template <bool Subtract>
__attribute__((target("avx"))) void WideTile(double* acc, const double* a,
                                             const double* b0, const double* b1,
                                             int count) {
  Quad c00 = LoadQuad(acc), c01 = LoadQuad(acc + 4);
  Quad c10 = LoadQuad(acc + 8), c11 = LoadQuad(acc + 12);
  Quad c20 = LoadQuad(acc + 16), c21 = LoadQuad(acc + 20);
  Quad c30 = LoadQuad(acc + 24), c31 = LoadQuad(acc + 28);
  for (int k = 0; k < count;
       k++, a += LeftWidth, b0 += RightWidth, b1 += RightWidth) {
    const Quad x0 = LoadQuad(b0), x1 = LoadQuad(b1);
    WideStep<Subtract>(c00, c01, a[0], x0, x1);
    WideStep<Subtract>(c10, c11, a[2], x0, x1);
    WideStep<Subtract>(c20, c21, a[4], x0, x1);
    WideStep<Subtract>(c30, c31, a[6], x0, x1);
  }
  StoreQuad(acc, c00), StoreQuad(acc + 4, c01);
  StoreQuad(acc + 8, c10), StoreQuad(acc + 12, c11);
  StoreQuad(acc + 16, c20), StoreQuad(acc + 20, c21);
  StoreQuad(acc + 24, c30), StoreQuad(acc + 28, c31);
}

bool HasWideTiles() {
  static const bool fHas = __builtin_cpu_supports("avx");
  return fHas;
}
#else
bool HasWideTiles() { return false; }
#endif

bool fWideTilesWanted = true;

bool UseWideTiles() { return fWideTilesWanted && HasWideTiles(); }

// Copies tile rows r0... of c (height x width, row stride ldc) into acc
// (row stride accWidth), 0 outside; and back, below the diagonal alone
// when lower.
void LoadTile(const double* c, std::size_t ldc, int height, int width,
              double* acc, int accWidth) {
  for (int r = 0; r < TileSize; r++)
    for (int q = 0; q < accWidth; q++)
      acc[r * accWidth + q] = r < height && q < width ? c[r * ldc + q] : 0.0;
}

void StoreTile(double* c, std::size_t ldc, int height, int width,
               const double* acc, int accWidth, int diagonal) {
  for (int r = 0; r < height; r++)
    for (int q = 0; q < width && q <= r + diagonal; q++)
      c[r * ldc + q] = acc[r * accWidth + q];
}

// c(r, q) -= or += sum over k < count of A(r, k) B(k, q) for r < rows and
// q < columns (q <= r alone when lower); c's row stride is ldc.
template <bool Subtract>
void PackedProduct(double* c, std::size_t ldc, int rows, int columns,
                   const double* a, std::size_t aTile, const double* b,
                   std::size_t bTile, int count, bool lower) {
  const bool fWide = UseWideTiles();
  for (int r0 = 0; r0 < rows; r0 += TileSize) {
    const int height = std::min(TileSize, rows - r0);
    const double* at = a + std::size_t(r0 / TileSize) * aTile;
    const int last = lower ? std::min(columns, r0 + TileSize) : columns;
    for (int q0 = 0; q0 < last;) {
      double* ct = c + r0 * ldc + q0;
      const double* bt = b + std::size_t(q0 / TileSize) * bTile;
      // The diagonal's distance from the tile's first column.
      const int diagonal = lower ? r0 - q0 : columns;
#ifdef ELORATE_WIDE_TILES
      if (fWide && q0 + TileSize < last) {
        const int width = std::min(2 * TileSize, last - q0);
        double acc[2 * TileSize * TileSize];
        LoadTile(ct, ldc, height, width, acc, 2 * TileSize);
        WideTile<Subtract>(acc, at, bt, bt + bTile, count);
        StoreTile(ct, ldc, height, width, acc, 2 * TileSize, diagonal);
        q0 += 2 * TileSize;
        continue;
      }
#endif
      const int width = std::min(TileSize, last - q0);
      double acc[TileSize * TileSize];
      LoadTile(ct, ldc, height, width, acc, TileSize);
      Tile<Subtract>(acc, at, bt, count);
      StoreTile(ct, ldc, height, width, acc, TileSize, diagonal);
      q0 += TileSize;
    }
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

namespace {

// The panel of one step of the factor, the rows below its diagonal block
// packed as both operands of the update of the rest:
// a(i, j) -= sum over the block's m of l(i, m) l(j, m).
struct CPanel {
  std::vector<double> vLeft, vRight;
  int first = 0;  // the panel's first row
  std::size_t leftTile = 0, rightTile = 0;

  void Prepare(int n, CBlock k) {
    first = k.first + k.size;
    leftTile = std::size_t(k.size) * LeftWidth;
    rightTile = std::size_t(k.size) * RightWidth;
    vLeft.resize(std::size_t(Tiles(n - first)) * leftTile);
    vRight.resize(std::size_t(Tiles(n - first)) * rightTile);
  }

  // The rows of block i, once solved.
  void Pack(const CSquareView& a, CBlock k, CBlock i) {
    const int r = i.first - first;
    auto element = [&](int row, int m) {
      return a(i.first + row, k.first + m);
    };
    PackLeft(vLeft.data() + std::size_t(r / TileSize) * leftTile, leftTile,
             i.size, k.size, element);
    PackRight(vRight.data() + std::size_t(r / TileSize) * rightTile, rightTile,
              i.size, k.size, [&](int m, int row) { return element(row, m); });
  }

  void Update(const CSquareView& a, CBlock k, CBlock i, CBlock j) const {
    const int ri = i.first - first, rj = j.first - first;
    PackedProduct<true>(&a(i.first, j.first), a.stride, i.size, j.size,
                        vLeft.data() + std::size_t(ri / TileSize) * leftTile,
                        leftTile,
                        vRight.data() + std::size_t(rj / TileSize) * rightTile,
                        rightTile, k.size, i.first == j.first);
  }
};

// The blocks (i, j), first <= j <= i < last, the column of first before
// the others.
std::vector<std::pair<int, int>> UpdateOrder(int first, int last) {
  std::vector<std::pair<int, int>> v;
  for (int i = first; i < last; i++) v.emplace_back(i, first);
  for (int i = first + 1; i < last; i++)
    for (int j = first + 1; j <= i; j++) v.emplace_back(i, j);
  return v;
}

}  // namespace

// Right-looking, one step per block column. The update of a step also
// finishes the next column (its last update), factors its diagonal block
// and solves and packs its panel, so that each step takes one round of
// tasks: the panel's tasks wait for the diagonal block's, the first one.
void CholeskyFactor(const CSquareView& a, unsigned threads) {
  const int n = a.n, blocks = Blocks(n);
  if (n == 0) return;
  CPanel tPanel[2];
  const CBlock k0 = BlockOf(n, 0);
  FactorDiagonalBlock(a, k0);
  if (blocks == 1) return;
  tPanel[0].Prepare(n, k0);
  RunTasks(threads, std::size_t(blocks - 1), [&](std::size_t t) {
    const CBlock i = BlockOf(n, 1 + int(t));
    SolvePanelBlock(a, k0, i);
    tPanel[0].Pack(a, k0, i);
  });
  for (int b = 0; b + 1 < blocks; b++) {
    CheckInterrupt();
    const CBlock k = BlockOf(n, b), next = BlockOf(n, b + 1);
    const CPanel& panel = tPanel[b % 2];
    CPanel& nextPanel = tPanel[(b + 1) % 2];
    if (b + 2 < blocks) nextPanel.Prepare(n, next);
    const std::vector<std::pair<int, int>> vTask = UpdateOrder(b + 1, blocks);
    // Set once the next diagonal block is factored; that task neither
    // waits nor throws.
    std::atomic<bool> fDiagonal{false};
    RunTasks(threads, vTask.size(), [&](std::size_t t) {
      const CBlock i = BlockOf(n, vTask[t].first);
      const CBlock j = BlockOf(n, vTask[t].second);
      panel.Update(a, k, i, j);
      if (j.first != next.first) return;
      if (i.first == next.first) {
        FactorDiagonalBlock(a, next);
        fDiagonal.store(true, std::memory_order_release);
        return;
      }
      while (!fDiagonal.load(std::memory_order_acquire))
        std::this_thread::yield();
      SolvePanelBlock(a, next, i);
      nextPanel.Pack(a, next, i);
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
void InvertBlock(const CSquareView& l, CBlock i, CBlock j, const double* left,
                 std::size_t leftTile, const double* lJ) {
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
    PackedProduct<false>(t, std::size_t(width), j.size, i.size, left + start,
                         leftTile, right, rightTile, count, false);
  }
  FinishColumns(t, width, j, lJ, i.first == j.first);
  for (int r = 0; r < i.size; r++)
    for (int c = 0; c < j.size && !(i.first == j.first && c > r); c++)
      l(i.first + r, j.first + c) = t[c * width + r];
}

}  // namespace

namespace {

// Block column j of the factor, copied before its blocks are overwritten:
// its diagonal block, and the rows below packed as left operand, row m of
// it from the last row of the matrix up.
struct CFactorColumn {
  std::vector<double> vLeft, vDiagonal;
  std::size_t leftTile = 0;

  void Prepare(int n, CBlock j) {
    leftTile = std::size_t(n - (j.first + j.size)) * LeftWidth;
    vLeft.resize(std::size_t(Tiles(j.size)) * leftTile);
    vDiagonal.resize(std::size_t(j.size) * j.size);
  }

  // The copy of the rows of block i (the diagonal block when i is j).
  void Copy(const CSquareView& l, CBlock j, CBlock i) {
    if (i.first == j.first) {
      for (int r = 0; r < j.size; r++)
        for (int c = 0; c <= r; c++)
          vDiagonal[r * j.size + c] = l(j.first + r, j.first + c);
      return;
    }
    for (int row = i.first; row < i.first + i.size; row++) {
      const std::size_t m = std::size_t(l.n - 1 - row);
      for (int c = 0; c < Tiles(j.size) * TileSize; c++) {
        double* pair = vLeft.data() + std::size_t(c / TileSize) * leftTile +
                       (m * TileSize + c % TileSize) * 2;
        pair[0] = pair[1] = c < j.size ? l(row, j.first + c) : 0.0;
      }
    }
  }
};

}  // namespace

// Block columns from the last: a column's blocks need the finished blocks
// of the columns after it, and the original factor of its own column,
// copied first since its blocks are overwritten as they are done. The
// round of tasks of a column also copies the column before it.
void InvertLowerTriangle(const CSquareView& l, unsigned threads) {
  const int n = l.n, blocks = Blocks(n);
  if (n == 0) return;
  CFactorColumn tColumn[2];
  auto copyTasks = [&](int b) { return std::size_t(blocks - b); };
  auto copy = [&](int b, std::size_t t) {
    tColumn[b % 2].Copy(l, BlockOf(n, b), BlockOf(n, b + int(t)));
  };
  tColumn[(blocks - 1) % 2].Prepare(n, BlockOf(n, blocks - 1));
  copy(blocks - 1, 0);
  for (int b = blocks; --b >= 0;) {
    CheckInterrupt();
    const CBlock j = BlockOf(n, b);
    const CFactorColumn& column = tColumn[b % 2];
    if (b > 0) tColumn[(b - 1) % 2].Prepare(n, BlockOf(n, b - 1));
    const std::size_t inversions = std::size_t(blocks - b);
    const std::size_t copies = b > 0 ? copyTasks(b - 1) : 0;
    // The longest blocks, lowest in the column, first.
    RunTasks(threads, inversions + copies, [&](std::size_t t) {
      if (t < inversions)
        InvertBlock(l, BlockOf(n, blocks - 1 - int(t)), j, column.vLeft.data(),
                    column.leftTile, column.vDiagonal.data());
      else
        copy(b - 1, t - inversions);
    });
  }
}

namespace {

//////////////////////////////////////////////////////////////////////////////
// Product X^T X
//////////////////////////////////////////////////////////////////////////////

// Blocks of a row of X^T X computed together, sharing the packed rows.
const int GramGroup = 4;

// Blocks (i, j) of X^T X for the blocks j from first on (at most
// GramGroup, j <= i): sums over k from i's first row of x(k, r) x(k, q),
// ProductDepth rows of X at a time; x is 0 above the diagonal.
void GramBlocks(const CSquareView& x, CBlock i, int first, int count,
                double* out, std::size_t outStride, const int* index) {
  const std::size_t square = std::size_t(BlockSize) * BlockSize;
  double* c = ScratchOf(0, square * GramGroup);
  std::fill(c, c + square * count, 0.0);
  auto element = [&](int k, int column) {
    return column <= k ? x(k, column) : 0.0;
  };
  for (int k0 = i.first; k0 < x.n; k0 += ProductDepth) {
    const int depth = std::min(ProductDepth, x.n - k0);
    const std::size_t leftTile = std::size_t(depth) * LeftWidth;
    const std::size_t rightTile = std::size_t(depth) * RightWidth;
    double* left = ScratchOf(1, std::size_t(Tiles(i.size)) * leftTile);
    double* right = ScratchOf(2, std::size_t(Tiles(BlockSize)) * rightTile);
    PackLeft(left, leftTile, i.size, depth,
             [&](int r, int m) { return element(k0 + m, i.first + r); });
    for (int g = 0; g < count; g++) {
      const CBlock j = BlockOf(x.n, first + g);
      PackRight(right, rightTile, j.size, depth,
                [&](int m, int q) { return element(k0 + m, j.first + q); });
      PackedProduct<false>(c + square * g, BlockSize, i.size, j.size, left,
                           leftTile, right, rightTile, depth,
                           i.first == j.first);
    }
  }
  for (int g = 0; g < count; g++) {
    const CBlock j = BlockOf(x.n, first + g);
    for (int r = 0; r < i.size; r++)
      for (int q = 0; q < j.size && !(i.first == j.first && q > r); q++) {
        const double v = c[square * g + r * BlockSize + q];
        const std::size_t a = std::size_t(index[i.first + r]);
        const std::size_t b = std::size_t(index[j.first + q]);
        out[a * outStride + b] = out[b * outStride + a] = v;
      }
  }
}

}  // namespace

bool SetWideTiles(bool fWanted) {
  const bool fWas = fWideTilesWanted;
  fWideTilesWanted = fWanted;
  return fWas;
}

void LowerGramProduct(const CSquareView& x, double* out, std::size_t outStride,
                      const int* index, unsigned threads) {
  CheckInterrupt();
  // In the order of rows: the blocks of the first rows take the most terms.
  std::vector<std::pair<int, int>> vTask;
  for (int i = 0; i < Blocks(x.n); i++)
    for (int j = 0; j <= i; j += GramGroup) vTask.emplace_back(i, j);
  RunTasks(threads, vTask.size(), [&](std::size_t t) {
    if (t % 64 == 0) CheckInterrupt();
    const int i = vTask[t].first, first = vTask[t].second;
    GramBlocks(x, BlockOf(x.n, i), first, std::min(GramGroup, i + 1 - first),
               out, outStride, index);
  });
}
