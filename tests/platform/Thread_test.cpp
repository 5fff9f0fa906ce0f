#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "platform/LastResort.h"
#include "platform/Priority.h"
#include "platform/Sleep.h"
#include "platform/Thread.h"

using namespace platform;

namespace {

// Works until asked to stop, as a search thread polls between jobs.
class TPollingThread : public TThread
{
public:
  ~TPollingThread() override
  {
    Terminate();
    WaitFor();
  }
  std::atomic<bool> Running{false};
  std::atomic<long> Polls{0};

protected:
  void Execute() override
  {
    Running.store(true);
    while (!Terminated())
    {
      Polls.fetch_add(1);
      SleepMicroseconds(10);
    }
  }
};

// Leaves its own destructor to the base class, the case the base's join exists for.
class TBareThread : public TThread
{
public:
  std::atomic<bool> Running{false};

protected:
  void Execute() override
  {
    Running.store(true);
    while (!Terminated())
      SleepMicroseconds(10);
  }
};

class TThrowingThread : public TThread
{
protected:
  void Execute() override { throw std::runtime_error("book file vanished"); }
};

class TIntThrowingThread : public TThread
{
protected:
  void Execute() override { throw 42; }
};

void WaitUntil(const std::atomic<bool>& flag)
{
  while (!flag.load())
    SleepMicroseconds(10);
}

int NiceOfThread(long tid)
{
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
}

long CurrentTid()
{
  return ::syscall(SYS_gettid);
}

class TNiceProbe : public TThread
{
public:
  ~TNiceProbe() override { WaitFor(); }
  int Nice = 0;

protected:
  void Execute() override { Nice = NiceOfThread(CurrentTid()); }
};

} // namespace

TEST(Thread, RunsUntilTerminatedAndJoins)
{
  TPollingThread thread;
  EXPECT_FALSE(thread.Terminated());
  thread.Start();
  WaitUntil(thread.Running);
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  thread.WaitFor();
  const long polls = thread.Polls.load();
  thread.WaitFor();
  EXPECT_EQ(thread.Polls.load(), polls);
}

TEST(Thread, DestroyingARunningThreadJoinsIt)
{
  auto* thread = new TBareThread;
  thread->Start();
  WaitUntil(thread->Running);
  delete thread;
  SUCCEED();
}

TEST(Thread, NeverStartedOrNeverWaitedForIsHarmless)
{
  {
    TPollingThread idle;
  }
  {
    TPollingThread idle;
    idle.WaitFor();
    idle.Terminate();
    idle.WaitFor();
  }
}

TEST(ThreadDeathTest, EscapingExceptionEndsProcessWithOneLine)
{
  EXPECT_EXIT(
      {
        TThrowingThread thread;
        thread.Start();
        thread.WaitFor();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "^thread: std::runtime_error: book file vanished\n$");
  EXPECT_EXIT(
      {
        TIntThrowingThread thread;
        thread.Start();
        thread.WaitFor();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "^thread: int\n$");
}

TEST(LastResortDeathTest, OneLineAndExitCodeOneWithoutCleanup)
{
  EXPECT_EXIT(
      {
        std::atexit([] { ::write(STDERR_FILENO, "atexit ran\n", 11); });
        LastResort("EOSError: write failed\non two lines");
      },
      ::testing::ExitedWithCode(1), "^EOSError: write failed on two lines\n$");
}

TEST(LastResortDeathTest, CurrentExceptionAndTerminateHandler)
{
  EXPECT_EXIT(
      {
        try
        {
          throw std::bad_alloc();
        }
        catch (...)
        {
          LastResortForCurrentException("main");
        }
      },
      ::testing::ExitedWithCode(1), "^main: std::bad_alloc: std::bad_alloc\n$");
  EXPECT_EXIT(
      {
        InstallLastResortHandler();
        std::thread([] { throw std::out_of_range("list index"); }).join();
      },
      ::testing::ExitedWithCode(1), "^unhandled exception: std::out_of_range: list index\n$");
  EXPECT_EXIT(
      {
        InstallLastResortHandler();
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "^terminate called without an active exception\n$");
}

// Run in a child so the test process keeps its own priority.
TEST(PriorityDeathTest, ProtocolThreadAboveSearchThreads)
{
  EXPECT_EXIT(
      {
        const long tid = CurrentTid();
        const int before = NiceOfThread(tid);
        RaiseProcessPriority();
        const int level = NiceOfThread(tid);
        RaiseCurrentThreadPriority();
        const int protocol = NiceOfThread(tid);
        TNiceProbe probe;
        probe.Start();
        probe.WaitFor();
        bool ok = level <= before && protocol <= level && probe.Nice == level;
        // With the right to raise priorities the levels are exact.
        if (::geteuid() == 0)
          ok = ok && level == std::min(before, -5) && protocol == level - 1;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
