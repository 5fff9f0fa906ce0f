#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// A large table comes zero-filled and already backed by memory, starts on a 2 MB boundary when it is
// at least that large, and a clear zero-fills it again, in parts on several threads for the largest
// size here.
TEST(Memory, LargeTablesComeZeroedBackedAndClearAgain)
{
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  constexpr std::size_t megabyte = std::size_t{1} << 20;
  for (std::size_t bytes : {std::size_t{24}, page + 1, 3 * megabyte, 97 * megabyte + 24})
  {
    auto* memory = static_cast<unsigned char*>(AllocateLargeTable(bytes));
    ASSERT_NE(memory, nullptr) << bytes;
    const std::size_t alignment = bytes >= 2 * megabyte ? 2 * megabyte : page;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignment, 0u) << bytes;
    EXPECT_EQ(std::count(memory, memory + bytes, 0), static_cast<std::ptrdiff_t>(bytes)) << bytes;

    std::vector<unsigned char> resident((bytes + page - 1) / page);
    ASSERT_EQ(::mincore(memory, bytes, resident.data()), 0) << bytes;
    EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) != 0; })) << bytes;

    std::fill(memory, memory + bytes, 0xA5);
    ClearLargeTable(memory, bytes);
    EXPECT_EQ(std::count(memory, memory + bytes, 0), static_cast<std::ptrdiff_t>(bytes)) << bytes;
    FreeLargeTable(memory, bytes);
  }
  EXPECT_EQ(AllocateLargeTable(0), nullptr);
  EXPECT_EQ(AllocateLargeTable(SIZE_MAX), nullptr);
}
