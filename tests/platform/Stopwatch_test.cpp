/*
 * Checks that a stopwatch runs from its construction, counts at least the time slept, and can be
 * started again.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Sleep.h"
#include "platform/Stopwatch.h"

using namespace platform;

TEST(Stopwatch, MeasuresAtLeastTheSleep)
{
  TStopwatch watch;
  SleepMicroseconds(2000);
  const std::int64_t us = watch.ElapsedMicroseconds();
  EXPECT_GE(us, 2000);
  EXPECT_GE(watch.ElapsedMilliseconds(), 2);
  watch.Start();
  EXPECT_LT(watch.ElapsedMicroseconds(), us + 1000000);
  EXPECT_GE(watch.ElapsedMilliseconds(), 0);
}
