/*
 * Checks that LogicalProcessorCount lies between 1 and the configured processors, and falls to 1
 * when the process is confined to one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <unistd.h>

#include "platform/Processors.h"

using namespace platform;

TEST(Processors, FollowsTheAffinityMask)
{
  const int count = LogicalProcessorCount();
  EXPECT_GE(count, 1);
  EXPECT_LE(count, ::sysconf(_SC_NPROCESSORS_CONF));
  // The mask is narrowed in a child process, so the test process keeps its own.
  EXPECT_EXIT(
      {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        const bool ok = ::sched_setaffinity(0, sizeof one, &one) == 0 && LogicalProcessorCount() == 1;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
