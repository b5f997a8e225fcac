#include "model/SymmetricInverse.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "base/Interrupt.h"
#include "base/Parallel.h"

namespace {

// Rows and columns of a block: one task's share. A multiple of the tile.
const int BlockSize = 96;
// Terms of a long product taken at a time, so that they stay in cache.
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

// Operands of the product of 4 x 4 tiles, read in place or packed.
// Left operand A: A(r, k) = pd[(r / 4) * tileStride + (r % 4) * rowStride
// + k * step]. Right operand B: B(k, q) = pd[k * rowStride + (q / 4) *
// tileStride + q % 4]; four columns of a row side by side.
struct CLeft {
  const double* pd;
  std::ptrdiff_t tileStride, rowStride, step;
};

struct CRight {
  const double* pd;
  std::ptrdiff_t rowStride, tileStride;
};

// Packed left operand: per tile of four rows, element (r, k) twice at
// tile[(k * 4 + r) * 2]; packed right operand: per tile of four columns,
// element (k, q) at tile[k * 4 + q].
const std::size_t LeftWidth = 2 * TileSize;
const std::size_t RightWidth = TileSize;

// acc (a 4 x 4 tile, row-major) += or -= sum over k < count of
// A(r, k) B(k, q), each element taking its terms one by one in k; a[r]
// points at A(r, 0).
template <bool Subtract>
void Tile(double* acc, std::ptrdiff_t ld, const double* const* a,
          std::ptrdiff_t step, const double* b, std::ptrdiff_t bRow,
          int count) {
  const double *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
  double *r0 = acc, *r1 = acc + ld, *r2 = acc + 2 * ld, *r3 = acc + 3 * ld;
  Pair c00 = Load(r0), c01 = Load(r0 + 2);
  Pair c10 = Load(r1), c11 = Load(r1 + 2);
  Pair c20 = Load(r2), c21 = Load(r2 + 2);
  Pair c30 = Load(r3), c31 = Load(r3 + 2);
  for (int k = 0; k < count; k++) {
    const Pair b0 = Load(b), b1 = Load(b + 2);
    const Pair x0 = Both(*a0), x1 = Both(*a1);
    const Pair x2 = Both(*a2), x3 = Both(*a3);
    if constexpr (Subtract) {
      c00 -= x0 * b0, c01 -= x0 * b1, c10 -= x1 * b0, c11 -= x1 * b1;
      c20 -= x2 * b0, c21 -= x2 * b1, c30 -= x3 * b0, c31 -= x3 * b1;
    } else {
      c00 += x0 * b0, c01 += x0 * b1, c10 += x1 * b0, c11 += x1 * b1;
      c20 += x2 * b0, c21 += x2 * b1, c30 += x3 * b0, c31 += x3 * b1;
    }
    a0 += step, a1 += step, a2 += step, a3 += step, b += bRow;
  }
  Store(r0, c00), Store(r0 + 2, c01), Store(r1, c10), Store(r1 + 2, c11);
  Store(r2, c20), Store(r2 + 2, c21), Store(r3, c30), Store(r3 + 2, c31);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ELORATE_WIDE_TILES 1
// Four doubles side by side (AVX), for two tiles of columns at once. Each
// element still takes its products one by one in k, as in Tile, with
// separate multiplications and additions: the results are the same bits.
typedef double Quad __attribute__((vector_size(32)));

__attribute__((target("avx"))) inline Quad LoadQuad(const double* p) {
  Quad v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

__attribute__((target("avx"))) inline void StoreQuad(double* p, Quad v) {
  std::memcpy(p, &v, sizeof v);
}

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

// Tile on columns 0 to 7: those of b0 and then those of b1.
template <bool Subtract>
__attribute__((target("avx"))) void WideTile(double* acc, std::ptrdiff_t ld,
                                             const double* const* a,
                                             std::ptrdiff_t step,
                                             const double* b0, const double* b1,
                                             std::ptrdiff_t bRow, int count) {
  const double *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3];
  double *r0 = acc, *r1 = acc + ld, *r2 = acc + 2 * ld, *r3 = acc + 3 * ld;
  Quad c00 = LoadQuad(r0), c01 = LoadQuad(r0 + 4);
  Quad c10 = LoadQuad(r1), c11 = LoadQuad(r1 + 4);
  Quad c20 = LoadQuad(r2), c21 = LoadQuad(r2 + 4);
  Quad c30 = LoadQuad(r3), c31 = LoadQuad(r3 + 4);
  for (int k = 0; k < count; k++) {
    const Quad x0 = LoadQuad(b0), x1 = LoadQuad(b1);
    WideStep<Subtract>(c00, c01, *a0, x0, x1);
    WideStep<Subtract>(c10, c11, *a1, x0, x1);
    WideStep<Subtract>(c20, c21, *a2, x0, x1);
    WideStep<Subtract>(c30, c31, *a3, x0, x1);
    a0 += step, a1 += step, a2 += step, a3 += step;
    b0 += bRow, b1 += bRow;
  }
  StoreQuad(r0, c00), StoreQuad(r0 + 4, c01);
  StoreQuad(r1, c10), StoreQuad(r1 + 4, c11);
  StoreQuad(r2, c20), StoreQuad(r2 + 4, c21);
  StoreQuad(r3, c30), StoreQuad(r3 + 4, c31);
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

// Copies a tile of c (height x width, row stride ldc) into acc (row stride
// accWidth), 0 outside; and back, up to the diagonal's distance from the
// tile's first column.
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
// q < columns (q <= r alone when lower); c's row stride is ldc. Rows of A
// past the last are read as the last; B is read up to 7 columns past the
// last tile's first column, and what is read there is dropped.
template <bool Subtract>
void Product(double* c, std::size_t ldc, int rows, int columns, const CLeft& a,
             const CRight& b, int count, bool lower) {
  const bool fWide = UseWideTiles();
  for (int r0 = 0; r0 < rows; r0 += TileSize) {
    const int height = std::min(TileSize, rows - r0);
    const double* pa[TileSize];
    for (int r = 0; r < TileSize; r++) {
      const int row = std::min(r0 + r, rows - 1);
      pa[r] = a.pd + (row / TileSize) * a.tileStride +
              (row % TileSize) * a.rowStride;
    }
    const int last = lower ? std::min(columns, r0 + TileSize) : columns;
    for (int q0 = 0; q0 < last;) {
      double* ct = c + r0 * ldc + q0;
      const double* pb = b.pd + (q0 / TileSize) * b.tileStride;
      const int diagonal = lower ? r0 - q0 : columns;
      const std::ptrdiff_t ld = std::ptrdiff_t(ldc);
#ifdef ELORATE_WIDE_TILES
      if (fWide && q0 + TileSize < last) {
        const int width = std::min(2 * TileSize, last - q0);
        // A whole tile off the diagonal is worked on in place.
        if (height == TileSize && width == 2 * TileSize &&
            diagonal >= 2 * TileSize - 1) {
          WideTile<Subtract>(ct, ld, pa, a.step, pb, pb + b.tileStride,
                             b.rowStride, count);
        } else {
          double acc[2 * TileSize * TileSize];
          LoadTile(ct, ldc, height, width, acc, 2 * TileSize);
          WideTile<Subtract>(acc, 2 * TileSize, pa, a.step, pb,
                             pb + b.tileStride, b.rowStride, count);
          StoreTile(ct, ldc, height, width, acc, 2 * TileSize, diagonal);
        }
        q0 += 2 * TileSize;
        continue;
      }
#endif
      const int width = std::min(TileSize, last - q0);
      if (height == TileSize && width == TileSize && diagonal >= TileSize - 1) {
        Tile<Subtract>(ct, ld, pa, a.step, pb, b.rowStride, count);
      } else {
        double acc[TileSize * TileSize];
        LoadTile(ct, ldc, height, width, acc, TileSize);
        Tile<Subtract>(acc, TileSize, pa, a.step, pb, b.rowStride, count);
        StoreTile(ct, ldc, height, width, acc, TileSize, diagonal);
      }
      q0 += TileSize;
    }
  }
}

CLeft PackedLeft(const double* pd, std::size_t tile) {
  return {pd, std::ptrdiff_t(tile), 2, std::ptrdiff_t(LeftWidth)};
}

CRight PackedRight(const double* pd, std::size_t tile) {
  return {pd, std::ptrdiff_t(RightWidth), std::ptrdiff_t(tile)};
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

// Rows of a transposed work block handled at once.
const int Strip = 16;

// s[r] = (s[r] - or + the sum over q < count of t[q * tStride + r] f[q *
// fStride]) / d for the Strip rows r, the terms one by one in q.
template <bool Subtract>
void NarrowStripSums(double* s, const double* t, std::ptrdiff_t tStride,
                     const double* f, std::ptrdiff_t fStride, int count,
                     double d) {
  for (int half = 0; half < Strip; half += 8, s += 8, t += 8) {
    Pair s0 = Load(s), s1 = Load(s + 2), s2 = Load(s + 4), s3 = Load(s + 6);
    const double* tq = t;
    const double* fq = f;
    for (int q = 0; q < count; q++, tq += tStride, fq += fStride) {
      const Pair x = Both(*fq);
      if constexpr (Subtract) {
        s0 -= Load(tq) * x, s1 -= Load(tq + 2) * x;
        s2 -= Load(tq + 4) * x, s3 -= Load(tq + 6) * x;
      } else {
        s0 += Load(tq) * x, s1 += Load(tq + 2) * x;
        s2 += Load(tq + 4) * x, s3 += Load(tq + 6) * x;
      }
    }
    const Pair v = Both(d);
    Store(s, s0 / v), Store(s + 2, s1 / v);
    Store(s + 4, s2 / v), Store(s + 6, s3 / v);
  }
}

#ifdef ELORATE_WIDE_TILES
template <bool Subtract>
__attribute__((target("avx"))) void WideStripSums(double* s, const double* t,
                                                  std::ptrdiff_t tStride,
                                                  const double* f,
                                                  std::ptrdiff_t fStride,
                                                  int count, double d) {
  Quad s0 = LoadQuad(s), s1 = LoadQuad(s + 4);
  Quad s2 = LoadQuad(s + 8), s3 = LoadQuad(s + 12);
  for (int q = 0; q < count; q++, t += tStride, f += fStride) {
    const double e = *f;
    const Quad x = {e, e, e, e};
    if constexpr (Subtract) {
      s0 -= LoadQuad(t) * x, s1 -= LoadQuad(t + 4) * x;
      s2 -= LoadQuad(t + 8) * x, s3 -= LoadQuad(t + 12) * x;
    } else {
      s0 += LoadQuad(t) * x, s1 += LoadQuad(t + 4) * x;
      s2 += LoadQuad(t + 8) * x, s3 += LoadQuad(t + 12) * x;
    }
  }
  const Quad v = {d, d, d, d};
  StoreQuad(s, s0 / v), StoreQuad(s + 4, s1 / v);
  StoreQuad(s + 8, s2 / v), StoreQuad(s + 12, s3 / v);
}
#endif

template <bool Subtract>
void StripSums(double* s, const double* t, std::ptrdiff_t tStride,
               const double* f, std::ptrdiff_t fStride, int count, double d) {
#ifdef ELORATE_WIDE_TILES
  if (UseWideTiles())
    return WideStripSums<Subtract>(s, t, tStride, f, fStride, count, d);
#endif
  NarrowStripSums<Subtract>(s, t, tStride, f, fStride, count, d);
}

int Padded(int n) { return (n + Strip - 1) / Strip * Strip; }

//////////////////////////////////////////////////////////////////////////////
// Factor
//////////////////////////////////////////////////////////////////////////////

// On a transposed copy (t[m * width + r]: a(k.first + r, k.first + m)), so
// that the rows of a column go side by side: column j's diagonal element
// first, then the elements below it.
void FactorDiagonalBlock(const CSquareView& a, CBlock k) {
  const int width = Padded(k.size);
  double* t = ScratchOf(0, std::size_t(k.size) * width);
  for (int m = 0; m < k.size; m++)
    for (int r = 0; r < width; r++)
      t[m * width + r] =
          r < k.size && r >= m ? a(k.first + r, k.first + m) : 0.0;
  for (int j = 0; j < k.size; j++) {
    double* tj = t + j * width;
    double s = tj[j];
    for (int m = 0; m < j; m++) s -= t[m * width + j] * t[m * width + j];
    const double diagonal = std::sqrt(s);
    // Strips from the one that holds the diagonal; the elements above it
    // are computed and dropped.
    for (int r = j / Strip * Strip; r < width; r += Strip)
      StripSums<true>(tj + r, t + r, width, t + j, width, j, diagonal);
    tj[j] = diagonal;
  }
  for (int r = 0; r < k.size; r++)
    for (int m = 0; m <= r; m++) a(k.first + r, k.first + m) = t[m * width + r];
}

// Rows of block rows of the panel below the diagonal block k: each row i
// solved against the block's factor, l(i, j) = (a(i, j) - sum) / l(j, j),
// on a transposed copy so that Strip rows go side by side. The block is
// also written transposed above the diagonal, where the updates read it.
void SolvePanelBlock(const CSquareView& a, CBlock k, CBlock rows) {
  const int width = Padded(rows.size);
  double* t = ScratchOf(0, std::size_t(k.size) * width);
  for (int j = 0; j < k.size; j++)
    for (int r = 0; r < width; r++)
      t[j * width + r] = r < rows.size ? a(rows.first + r, k.first + j) : 0.0;
  for (int j = 0; j < k.size; j++)
    for (int r = 0; r < width; r += Strip)
      StripSums<true>(t + j * width + r, t + r, width, &a(k.first + j, k.first),
                      1, j, a(k.first + j, k.first + j));
  for (int r = 0; r < rows.size; r++)
    for (int j = 0; j < k.size; j++)
      a(rows.first + r, k.first + j) = t[j * width + r];
  for (int j = 0; j < k.size; j++)
    std::copy(t + j * width, t + j * width + rows.size,
              &a(k.first + j, rows.first));
}

}  // namespace

namespace {

// a(i, j) -= sum over the block k's m of l(i, m) l(j, m), for the blocks
// i and j below it: l(i, m) read in place, l(j, m) from its transposed
// copy above the diagonal.
void UpdateBlock(const CSquareView& a, CBlock k, CBlock i, CBlock j) {
  const std::ptrdiff_t ld = std::ptrdiff_t(a.stride);
  Product<true>(&a(i.first, j.first), a.stride, i.size, j.size,
                {&a(i.first, k.first), TileSize * ld, ld, 1},
                {&a(k.first, j.first), ld, TileSize}, k.size,
                i.first == j.first);
}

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

namespace {

// Tasks of one round that wait for tasks listed before them. A task that
// fails makes the waiting ones give up, so that the round ends and the
// failure is rethrown.
class CWaits {
 public:
  // False when a task failed.
  template <class Ready>
  bool Wait(const Ready& ready) const {
    while (!ready()) {
      if (fFailed.load(std::memory_order_acquire)) return false;
      std::this_thread::yield();
    }
    return true;
  }
  template <class Work>
  void Run(const Work& work) {
    try {
      work();
    } catch (...) {
      fFailed.store(true, std::memory_order_release);
      throw;
    }
  }

 private:
  std::atomic<bool> fFailed{false};
};

// A state (a flag, a count) per item, shared by the tasks of a round.
template <class T>
class CStates {
 public:
  explicit CStates(std::size_t size) : pState(new std::atomic<T>[size]) {
    for (std::size_t k = 0; k < size; k++)
      pState[k].store(T(), std::memory_order_relaxed);
  }
  T Get(std::size_t k) const {
    return pState[k].load(std::memory_order_acquire);
  }
  void Set(std::size_t k, T value) {
    pState[k].store(value, std::memory_order_release);
  }

 private:
  std::unique_ptr<std::atomic<T>[]> pState;
};

// The update of block (i, j) by the given step (none for -1), then, in the
// step's next column, the block's own end: factored on the diagonal,
// solved below it.
struct CFactorTask {
  int step, i, j;
};

}  // namespace

// Right-looking, in one round of tasks listed step by step: a block's
// update by a step waits for its update by the step before and for the
// two blocks of the step's panel that it reads; a panel block waits for
// its diagonal block. Each block thus takes its updates in order, and every
// element its terms.
void CholeskyFactor(const CSquareView& a, unsigned threads) {
  const int n = a.n, blocks = Blocks(n);
  if (n == 0) return;
  std::vector<CFactorTask> vTask;
  for (int step = -1; step + 1 < blocks; step++)
    for (const std::pair<int, int>& b : UpdateOrder(step + 1, blocks))
      vTask.push_back({step, b.first, b.second});
  auto at = [&](int i, int j) { return std::size_t(i) * blocks + j; };
  CStates<int> updates(at(blocks, 0));  // steps applied to each block
  CStates<bool> done(at(blocks, 0));    // the block of L is final
  CWaits waits;
  RunTasks(threads, vTask.size(), [&](std::size_t t) {
    const CFactorTask& task = vTask[t];
    const CBlock i = BlockOf(n, task.i), j = BlockOf(n, task.j);
    waits.Run([&] {
      if (task.step >= 0) {
        if (!waits.Wait([&] {
              return updates.Get(at(task.i, task.j)) == task.step &&
                     done.Get(at(task.i, task.step)) &&
                     done.Get(at(task.j, task.step));
            }))
          return;
        UpdateBlock(a, BlockOf(n, task.step), i, j);
        updates.Set(at(task.i, task.j), task.step + 1);
      }
      if (task.j != task.step + 1) return;
      if (task.i == task.j) {
        CheckInterrupt();
        FactorDiagonalBlock(a, j);
      } else {
        if (!waits.Wait([&] { return done.Get(at(task.j, task.j)); })) return;
        SolvePanelBlock(a, j, i);
      }
      done.Set(at(task.i, task.j), true);
    });
  });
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
    // Terms m from the block's last column down to c + 1.
    const int last = j.size - 1;
    for (int r = 0; r < width; r += Strip)
      StripSums<false>(tc + r, t + last * width + r, -width,
                       &lJ[last * j.size + c], -j.size, last - c, -l);
    // In the diagonal block the upper elements stay 0 for the columns
    // still to come, and the diagonal is the reciprocal.
    if (diagonal) {
      for (int r = 0; r < c; r++) tc[r] = 0;
      tc[c] = 1 / l;
    }
  }
}

// Rows i of block column j of X (part of a block below j, or j's diagonal
// block): the sums over the blocks from i's down to the one after j, then
// FinishColumns. l(k, c) of block column j comes from its transposed copy
// above the diagonal, which stays as the factor left it.
void InvertBlock(const CSquareView& l, CBlock i, CBlock j, const double* lJ) {
  const int width = Padded(i.size);
  double* t = ScratchOf(0, std::size_t(j.size) * width);
  std::fill(t, t + std::size_t(j.size) * width, 0.0);
  // Terms k from the last row of block i down to the row after block j,
  // ProductDepth at a time; x(r, k) is 0 above the diagonal.
  const int top = i.first + i.size - 1, bottom = j.first + j.size;
  for (int k0 = top; i.first != j.first && k0 >= bottom; k0 -= ProductDepth) {
    const int count = std::min(ProductDepth, k0 - bottom + 1);
    const std::size_t rightTile = std::size_t(count) * RightWidth;
    double* right = ScratchOf(1, std::size_t(Tiles(i.size)) * rightTile);
    PackRight(right, rightTile, i.size, count, [&](int m, int r) {
      const int k = k0 - m;
      return k <= i.first + r ? l(i.first + r, k) : 0.0;
    });
    const std::ptrdiff_t ld = std::ptrdiff_t(l.stride);
    Product<false>(t, std::size_t(width), j.size, i.size,
                   {&l(j.first, k0), TileSize * ld, ld, -1},
                   PackedRight(right, rightTile), count, false);
  }
  FinishColumns(t, width, j, lJ, i.first == j.first);
  for (int r = 0; r < i.size; r++)
    for (int c = 0; c < j.size && !(i.first == j.first && c > r); c++)
      l(i.first + r, j.first + c) = t[c * width + r];
}

// The lower triangle of block j's diagonal block, copied before its
// elements are overwritten: lJ[r * j.size + c] is l(j.first + r, j.first + c).
void CopyDiagonalBlock(const CSquareView& l, CBlock j, double* lJ) {
  for (int r = 0; r < j.size; r++)
    for (int c = 0; c <= r; c++)
      lJ[r * j.size + c] = l(j.first + r, j.first + c);
}

// A task of the inverse: rows of X (a strip, or a whole diagonal block) in
// a block column.
struct CInverseTask {
  int strip;   // the first of the strips (two for a diagonal block)
  int column;  // the block column
  bool diagonal;
};

}  // namespace

// Rows of X depend only on their own row: x(i, j) on x(i, k), k > j, and on
// the factor. Each block row is cut into two strips, and a strip's blocks
// are done from its diagonal leftwards; strips go side by side, in one
// round of tasks. A task waits for its strip's block to the right, and for
// its column's diagonal block to have been copied (the diagonal task does
// that before overwriting it). The factor's blocks below the diagonal come
// from their transposed copies above it. Tasks are listed by columns from
// the last, the diagonal first, then the longest strips.
void InvertLowerTriangle(const CSquareView& l, unsigned threads) {
  const int n = l.n, blocks = Blocks(n);
  if (n == 0) return;
  std::vector<CBlock> vStrip;
  for (int b = 0; b < blocks; b++) {
    const CBlock rows = BlockOf(n, b);
    const int half = (rows.size + 1) / 2;
    vStrip.push_back({rows.first, half});
    vStrip.push_back({rows.first + half, rows.size - half});
  }
  std::vector<CInverseTask> vTask;
  for (int b = blocks; --b >= 0;) {
    vTask.push_back({2 * b, b, true});
    for (int s = 2 * blocks; --s >= 2 * (b + 1);)
      vTask.push_back({s, b, false});
  }
  const std::size_t square = std::size_t(BlockSize) * BlockSize;
  std::vector<double> vDiagonal(square * std::size_t(blocks));
  // Columns done by each strip, and whether each column's diagonal block
  // was copied.
  CStates<int> columnsDone(vStrip.size());
  CStates<bool> copied{std::size_t(blocks)};
  CWaits waits;
  RunTasks(threads, vTask.size(), [&](std::size_t t) {
    const CInverseTask& task = vTask[t];
    const CBlock j = BlockOf(n, task.column);
    double* lJ = vDiagonal.data() + square * std::size_t(task.column);
    // The strip's columns from its diagonal block to the right of this one.
    const int before = task.strip / 2 - task.column;
    waits.Run([&] {
      if (task.diagonal) {
        CheckInterrupt();
        CopyDiagonalBlock(l, j, lJ);
        copied.Set(std::size_t(task.column), true);
        InvertBlock(l, j, j, lJ);
        columnsDone.Set(std::size_t(task.strip), 1);
        columnsDone.Set(std::size_t(task.strip) + 1, 1);
        return;
      }
      if (!waits.Wait([&] {
            return copied.Get(std::size_t(task.column)) &&
                   columnsDone.Get(std::size_t(task.strip)) == before;
          }))
        return;
      if (vStrip[task.strip].size > 0)
        InvertBlock(l, vStrip[task.strip], j, lJ);
      columnsDone.Set(std::size_t(task.strip), before + 1);
    });
  });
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
  // The rows of block i, where x is 0 above the diagonal, packed with
  // their zeros.
  auto element = [&](int k, int column) {
    return column <= k ? x(k, column) : 0.0;
  };
  const std::size_t leftTile = std::size_t(i.size) * LeftWidth;
  const std::size_t rightTile = std::size_t(i.size) * RightWidth;
  double* left = ScratchOf(1, std::size_t(Tiles(i.size)) * leftTile);
  double* right = ScratchOf(2, std::size_t(Tiles(BlockSize)) * rightTile);
  PackLeft(left, leftTile, i.size, i.size,
           [&](int r, int m) { return element(i.first + m, i.first + r); });
  for (int g = 0; g < count; g++) {
    const CBlock j = BlockOf(x.n, first + g);
    PackRight(right, rightTile, j.size, i.size,
              [&](int m, int q) { return element(i.first + m, j.first + q); });
    Product<false>(c + square * g, BlockSize, i.size, j.size,
                   PackedLeft(left, leftTile), PackedRight(right, rightTile),
                   i.size, i.first == j.first);
  }
  // The rows below, read in place ProductDepth at a time: x(k, r) for the
  // four columns r of a tile side by side, then x(k, q) along the row.
  const std::ptrdiff_t ld = std::ptrdiff_t(x.stride);
  for (int k0 = i.first + i.size; k0 < x.n; k0 += ProductDepth) {
    const int depth = std::min(ProductDepth, x.n - k0);
    for (int g = 0; g < count; g++) {
      const CBlock j = BlockOf(x.n, first + g);
      Product<false>(c + square * g, BlockSize, i.size, j.size,
                     {&x(k0, i.first), TileSize, 1, ld},
                     {&x(k0, j.first), ld, TileSize}, depth,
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
