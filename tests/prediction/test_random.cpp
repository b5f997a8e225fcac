#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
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
      ASSERT_EQ(expected[t], random.NewValue())
          << "seed " << seed << " t " << t;
  }
}

TEST(Random, ReseedingRestartsTheSequence) {
  CRandom<uint32_t> random(7);
  const double first = random.NormalValue();  // leaves a spare deviate
  random.NewValue();
  random.Seed(7);
  EXPECT_EQ(first, random.NormalValue());
}

// The first deviates of seed 3: four uniform ones, then eight normal ones
// (four pairs of the polar method). The values were computed once, and
// cross-checked by an independent script in another language that ran the
// recurrence above and the polar method from the textbook: the two agreed
// to the last bit. The uniform deviates are the low 31 bits over 2^31, so
// they are exact; the normal ones go through log and sqrt, so they may
// differ in the last bits with another mathematical library.
TEST(Random, DeviatesOfAKnownSeed) {
  const double uniform[] = {0.92744404962286353, 0.11391832679510117,
                            0.41923826700076461, 0.55647784844040871};
  const double normal[] = {0.068974093153522473, 1.3076511118923719,
                           -1.619219655741289,   -0.58938893453284213,
                           -1.3270748347991785,  -1.7932565445843438,
                           -0.88729954470188732, 0.53828280711150267};
  CRandom<uint32_t> random(3);
  for (int k = 0; k < 4; k++) {
    SCOPED_TRACE("uniform deviate " + std::to_string(k));
    EXPECT_EQ(uniform[k], random.UniformValue());
  }
  for (int k = 0; k < 8; k++) {
    SCOPED_TRACE("normal deviate " + std::to_string(k));
    EXPECT_DOUBLE_EQ(normal[k], random.NormalValue());
  }
}

// Uniform deviates take one value each, in the generator's order.
TEST(Random, UniformDeviatesAreTheLow31BitsOfTheValues) {
  const std::vector<uint32_t> values = Recurrence(11, 300);
  CRandom<uint32_t> random(11);
  for (int t = 0; t < 300; t++)
    ASSERT_EQ((values[t] & 0x7fffffffu) / 2147483648.0, random.UniformValue())
        << "t " << t;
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
