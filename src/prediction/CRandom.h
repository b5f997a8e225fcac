// Additive lagged-Fibonacci generator (lags 24 and 55) with normal and
// uniform deviates. Used with uint32_t: every operation on the table is
// unsigned arithmetic modulo 2^32, so a seed gives the same sequence on
// every machine.
#ifndef ELORATE_CRANDOM_H
#define ELORATE_CRANDOM_H

#include <cmath>

template <class T>
class CRandom {
 public:
  explicit CRandom(T seed = 0) { Seed(seed); }

  void Seed(T s) {
    Index1 = 23;
    Index2 = 54;
    fSpare = 0;
    dSpare = 0;
    T x = s;
    for (int k = Size; --k >= 0;) {
      x = T(7u * x + 123456789u);
      tValue[k] = x;
    }
    for (int k = 200; --k >= 0;) NewValue();
  }

  T NewValue() {
    if (--Index1 < 0) Index1 = Size - 1;
    if (--Index2 < 0) Index2 = Size - 1;
    tValue[Index2] = T(tValue[Index2] + tValue[Index1]);
    return tValue[Index2];
  }

  // Uniform in [0, 1): the low 31 bits of the next value over 2^31.
  double UniformValue() {
    return double(NewValue() & Low31Bits) * TwoToMinus31;
  }

  // Standard normal deviate by the polar method; every second call returns
  // the spare deviate of the call before.
  double NormalValue() {
    if (fSpare) {
      fSpare = 0;
      return dSpare;
    }
    double x, y, s;
    do {
      x = SignedValue();
      y = SignedValue();
      s = x * x + y * y;
    } while (s == 0 || s >= 1);
    const double f = std::sqrt(-2 * std::log(s) / s);
    dSpare = y * f;
    fSpare = 1;
    return x * f;
  }

 private:
  enum { Size = 55 };
  static constexpr T Low31Bits = T(0x7fffffffu);
  static constexpr double TwoToMinus30 = 1.0 / 1073741824.0;
  static constexpr double TwoToMinus31 = 1.0 / 2147483648.0;

  int Index1;
  int Index2;
  T tValue[Size];
  int fSpare;
  double dSpare;

  // Uniform in [-1, 1).
  double SignedValue() {
    return double(NewValue() & Low31Bits) * TwoToMinus30 - 1;
  }
};

#endif
