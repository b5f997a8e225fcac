#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "prediction/CRandom.h"

namespace {

// The generator written as its recurrence x[t] = x[t-55] + x[t-24] (mod
// 2^32), from the table the seed fills, with the 200 values the seed
// discards included.
std::vector<uint32_t> Recurrence(uint32_t seed, int count) {
  uint32_t table[55];
  uint32_t x = seed;
  for (int k = 54; k >= 0; k--) table[k] = x = 7u * x + 123456789u;
  // The slot updated at step t (0-based) is (53 - t) mod 55: that is the
  // order in which the seeded values enter the recurrence.
  std::vector<uint32_t> history;
  for (int t = 0; t < 55; t++) history.push_back(table[(53 - t + 55) % 55]);
  for (int t = 0; t < 200 + count; t++)
    history.push_back(history[t] + history[t + 31]);
  return std::vector<uint32_t>(history.end() - count, history.end());
}

TEST(Random, FollowsTheLaggedFibonacciRecurrence) {
  for (uint32_t seed : {0u, 1u, 42u, 0xffffffffu}) {
    CRandom<uint32_t> random(seed);
    const std::vector<uint32_t> expected = Recurrence(seed, 500);
    for (int t = 0; t < 500; t++)
      ASSERT_EQ(expected[t], random.NewValue()) << "seed " << seed << " t " << t;
  }
}

TEST(Random, ReseedingRestartsTheSequence) {
  CRandom<uint32_t> random(7);
  const double first = random.NormalValue();  // leaves a spare deviate
  random.NewValue();
  random.Seed(7);
  EXPECT_EQ(first, random.NormalValue());
}

// Uniform and normal deviates are built from the low 31 bits of the values,
// the normal ones two at a time, the second kept for the next call.
TEST(Random, DeviatesUseTheValuesInOrder) {
  CRandom<uint32_t> random(3), twin(3);
  for (int k = 0; k < 100; k++) {
    const uint32_t b = twin.NewValue() & 0x7fffffffu;
    EXPECT_EQ(b / 2147483648.0, random.UniformValue());
  }
  for (int k = 0; k < 100; k++) {
    double x, y, s;
    do {
      x = (twin.NewValue() & 0x7fffffffu) / 1073741824.0 - 1;
      y = (twin.NewValue() & 0x7fffffffu) / 1073741824.0 - 1;
      s = x * x + y * y;
    } while (s == 0 || s >= 1);
    const double f = std::sqrt(-2 * std::log(s) / s);
    EXPECT_EQ(x * f, random.NormalValue());
    EXPECT_EQ(y * f, random.NormalValue());
  }
}

TEST(Random, NormalDeviatesAreStandard) {
  CRandom<uint32_t> random(12345);
  const int n = 400000;
  double sum = 0, sum2 = 0, below = 0;
  for (int k = 0; k < n; k++) {
    const double z = random.NormalValue();
    sum += z;
    sum2 += z * z;
    if (z < 1) below++;
  }
  EXPECT_NEAR(0, sum / n, 0.01);
  EXPECT_NEAR(1, sum2 / n, 0.01);
  EXPECT_NEAR(0.841345, below / n, 0.003);
}

}  // namespace
