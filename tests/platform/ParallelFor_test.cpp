/*
 * Runs ParallelFor over a table of index and worker counts and checks the ranges its callback
 * receives. Sorted by start, they must tile 0 to Count without gap or overlap, differ in length by
 * at most one, and run on different threads, exactly one of them the caller's. The callback only
 * records its range; the checks start once ParallelFor has returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ParallelFor.h"

using namespace platform;

TEST(ParallelFor, CoversEveryIndexOnceInNearlyEqualRanges)
{
  struct Case
  {
    std::size_t Count, Workers, Ranges;
  };
  constexpr Case cases[] = {
      {0, 4, 1},    // nothing to do: one empty range on the calling thread
      {1, 0, 1},    // no worker asked for still means the calling thread
      {10, 1, 1},   //
      {10, 3, 3},   // 4 + 3 + 3
      {3, 8, 3},    // never more ranges than indices
      {1000, 7, 7}, //
  };
  for (const Case& c : cases)
  {
    struct Range
    {
      std::size_t First, Last;
      std::thread::id Thread;
    };
    std::mutex lock;
    std::vector<Range> ranges;
    ParallelFor(c.Count, c.Workers, [&](std::size_t AFirst, std::size_t ALast) {
      // Callbacks may overlap in time, and push_back on the shared vector needs exclusive access.
      const std::lock_guard<std::mutex> guard(lock);
      ranges.push_back({AFirst, ALast, std::this_thread::get_id()});
    });
    const auto where = testing::Message() << c.Count << " over " << c.Workers;
    ASSERT_EQ(ranges.size(), c.Ranges) << where;
    // Ranges are recorded in whatever order the threads reach the lock, so they are sorted before
    // the check that they join up.
    std::sort(ranges.begin(), ranges.end(), [](const Range& A, const Range& B) { return A.First < B.First; });
    // 10 over 3 ends with shortest 3 and longest 4; the single empty range of 0 over 4 leaves both
    // at 0.
    std::size_t next = 0, shortest = c.Count, longest = 0;
    for (const Range& r : ranges)
    {
      EXPECT_EQ(r.First, next) << where;
      EXPECT_GE(r.Last, r.First) << where;
      next = r.Last;
      shortest = std::min(shortest, r.Last - r.First);
      longest = std::max(longest, r.Last - r.First);
    }
    EXPECT_EQ(next, c.Count) << where;
    EXPECT_LE(longest - shortest, 1u) << where;
    // One range on the calling thread, each other on a thread of its own.
    const auto here = std::count_if(ranges.begin(), ranges.end(),
                                    [](const Range& r) { return r.Thread == std::this_thread::get_id(); });
    EXPECT_EQ(here, 1) << where;
    std::vector<std::thread::id> threads;
    for (const Range& r : ranges)
      threads.push_back(r.Thread);
    // std::unique only finds equal neighbours, hence the sort; getting end() back means no thread
    // ran two ranges.
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end()) << where;
  }
}
