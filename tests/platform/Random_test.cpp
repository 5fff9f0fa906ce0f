/*
 * Checks the random functions through the state that seeding sets: equal seeds must repeat a
 * sequence, and the range and evenness tests seed first so that their tolerances meet the same
 * draws on each run.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/Random.h"

using namespace platform;

TEST(Random, SameSeedSameSequence)
{
  SeedRandom(12345);
  std::vector<double> first;
  for (int i = 0; i < 16; ++i)
    first.push_back(RandomUniform());
  SeedRandom(12345);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(RandomUniform(), first[i]);
  SeedRandom(12346);
  EXPECT_NE(RandomUniform(), first[0]);
}

TEST(Random, UniformStaysInHalfOpenUnitInterval)
{
  SeedRandom(0);
  double sum = 0;
  double low = 1;
  double high = 0;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i)
  {
    const double x = RandomUniform();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    sum += x;
    low = std::min(low, x);
    high = std::max(high, x);
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  // Of 200000 uniform draws about 200 fall below 0.001 and as many above 0.999, so both ends
  // should be reached.
  EXPECT_LT(low, 0.001);
  EXPECT_GT(high, 0.999);
}

TEST(Random, BelowCoversEveryValueEvenly)
{
  SeedRandom(7);
  std::array<int, 6> counts{};
  constexpr int kDraws = 60000;
  for (int i = 0; i < kDraws; ++i)
  {
    const std::uint64_t x = RandomBelow(6);
    ASSERT_LT(x, 6u);
    ++counts[x];
  }
  // 60000 draws over 6 values average 10000 each; a count may stray from that by 1000.
  for (int count : counts)
    EXPECT_NEAR(count, kDraws / 6, kDraws / 60);
  EXPECT_EQ(RandomBelow(1), 0u);
  EXPECT_EQ(RandomBelow(0), 0u);
  // One more than 2^63, so the bound fits only in unsigned 64-bit arithmetic.
  const std::uint64_t huge = (std::uint64_t{1} << 63) + 1;
  for (int i = 0; i < 100; ++i)
    EXPECT_LT(RandomBelow(huge), huge);
}

TEST(Random, ClockSeedsDiffer)
{
  SeedRandomFromClock();
  const double first = RandomUniform();
  SeedRandomFromClock();
  EXPECT_NE(RandomUniform(), first);
}
