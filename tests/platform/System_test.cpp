/*
 * Checks the platform functions against what Linux itself reports: the processor count against
 * sysconf and the affinity mask, physical memory against /proc/meminfo, and the executable's
 * folder against /proc/self/exe. Sleeps are held to lower bounds, since a busy machine may stretch
 * them.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/ExeFolder.h"
#include "platform/Memory.h"
#include "platform/Processors.h"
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

TEST(Sleep, ShortAndEmptySleepsReturn)
{
  TStopwatch watch;
  SleepMicroseconds(10);
  SleepMicroseconds(0);
  SleepMicroseconds(-5);
  EXPECT_GE(watch.ElapsedMicroseconds(), 10);
}

TEST(Sleep, SignalsDoNotCutItShort)
{
  struct sigaction action
  {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR2, &action, nullptr);
  const pthread_t sleeper = ::pthread_self();
  std::thread interrupter([&] {
    for (int i = 0; i < 10; ++i)
    {
      ::pthread_kill(sleeper, SIGUSR2);
      SleepMicroseconds(2000);
    }
  });
  TStopwatch watch;
  SleepMicroseconds(30000);
  const std::int64_t us = watch.ElapsedMicroseconds();
  // The elapsed time is read before this join, so waiting for the other thread does not count
  // towards it. The join itself must come before the test returns, because the thread uses its
  // locals by reference.
  interrupter.join();
  EXPECT_GE(us, 30000);
}

TEST(Processors, FollowsTheAffinityMask)
{
  const int count = LogicalProcessorCount();
  EXPECT_GE(count, 1);
  EXPECT_LE(count, ::sysconf(_SC_NPROCESSORS_CONF));
  // The child pins itself to the processor it is running on, which its mask must already allow,
  // and passes the verdict back as its exit code.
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

TEST(Memory, MatchesTheKernelsTotal)
{
  const std::uint64_t bytes = TotalPhysicalMemory();
  ASSERT_GT(bytes, 0u);
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  // The rest of a line, such as its unit, is skipped so that the next read begins at a key. If the
  // file cannot be opened, key stays empty and the assertion below fails.
  while (meminfo >> key >> kib && key != "MemTotal:")
    meminfo.ignore(1 << 10, '\n');
  ASSERT_EQ(key, "MemTotal:");
  // The kernel's figure is in KiB, hence the factor 1024; the two need only agree within one
  // percent.
  EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(kib) * 1024, static_cast<double>(bytes) * 0.01);
}

TEST(ExeFolder, HoldsTheTestBinary)
{
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "platform_tests"));
  // parent_path leaves off the trailing slash, so one is added before comparing.
  EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/", folder);
}
