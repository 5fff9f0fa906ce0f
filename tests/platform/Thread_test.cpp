#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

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

// Leaves stopping and joining to nobody: the fault ~TThread reports.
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

// Shaped like a search thread: owns a board-sized buffer, a job queue it sleeps on and 256 ply records,
// and stops, wakes and joins its thread in its own destructor before any of them is destroyed.
class TWorkerThread : public TThread
{
public:
  struct TPly
  {
    std::uint64_t Key = 0;
    std::array<std::uint16_t, 64> Moves{};
  };

  TWorkerThread() : fBoard(4096, 1) {}
  ~TWorkerThread() override
  {
    Terminate();
    {
      std::lock_guard lock(fMutex);
      fWake.notify_all();
    }
    WaitFor();
  }

  void Push(int AJob)
  {
    std::lock_guard lock(fMutex);
    fJobs.push_back(AJob);
    fWake.notify_all();
  }
  std::atomic<int> Done{0};

protected:
  void Execute() override
  {
    std::unique_lock lock(fMutex);
    for (;;)
    {
      fWake.wait(lock, [this] { return Terminated() || !fJobs.empty(); });
      if (Terminated())
        return;
      const int job = fJobs.front();
      fJobs.pop_front();
      for (int ply = 0; ply < 256; ++ply)
      {
        fPlies[ply].Key ^= static_cast<std::uint64_t>(job) * 0x9E3779B97F4A7C15ull + fBoard[ply * 16];
        fPlies[ply].Moves[ply & 63] = static_cast<std::uint16_t>(job + ply);
        fBoard[ply * 16] += fPlies[ply].Moves[ply & 63];
      }
      Done.fetch_add(1);
    }
  }

private:
  std::vector<std::uint64_t> fBoard;
  std::mutex fMutex;
  std::condition_variable fWake;
  std::deque<int> fJobs;
  std::array<TPly, 256> fPlies{};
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

// True once ADone() holds; false after ten seconds, so a thread that never runs fails the test.
template <typename TFlag>
bool WaitUntil(TFlag ADone)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ADone())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    SleepMicroseconds(10);
  }
  return true;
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
  ASSERT_TRUE(WaitUntil([&] { return thread.Running.load(); }));
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  thread.WaitFor();
  const long polls = thread.Polls.load();
  thread.WaitFor();
  EXPECT_EQ(thread.Polls.load(), polls);
}

// Torn down at every stage: before its thread has run at all, while it sleeps on its queue, and while
// it works. The sanitizer builds see any member touched after its destruction.
TEST(Thread, DerivedThreadWithMembersIsJoinedBeforeItsMembersGo)
{
  for (int round = 0; round < 60; ++round)
  {
    auto thread = std::make_unique<TWorkerThread>();
    thread->Start();
    const int jobs = round % 3;
    for (int j = 0; j < jobs; ++j)
      thread->Push(round + j);
    if (round % 2 == 0)
    {
      ASSERT_TRUE(WaitUntil([&] { return thread->Done.load() == jobs; })) << round;
    }
    thread.reset();
  }
}

TEST(ThreadDeathTest, DestroyingAThreadNobodyWaitedForEndsTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* thread = new TBareThread;
        thread->Start();
        if (!WaitUntil([&] { return thread->Running.load(); }))
          std::_Exit(2);
        delete thread;
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "^thread object destroyed before its thread was waited for\n$");
}

TEST(Thread, NeverStartedOrWaitedForTwiceIsHarmless)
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
