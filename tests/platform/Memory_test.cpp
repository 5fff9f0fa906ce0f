#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "platform/Memory.h"

using namespace platform;

TEST(Memory, MatchesTheKernelsTotal)
{
  const std::uint64_t bytes = TotalPhysicalMemory();
  ASSERT_GT(bytes, 0u);
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  while (meminfo >> key >> kib && key != "MemTotal:")
    meminfo.ignore(1 << 10, '\n');
  ASSERT_EQ(key, "MemTotal:");
  EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(kib) * 1024, static_cast<double>(bytes) * 0.01);
}
