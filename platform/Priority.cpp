#include "platform/Priority.h"

#include <atomic>
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kRaisedNice = -5;
constexpr int kNoLevel = 1000;

// The process's nice level once RaiseProcessPriority has run; kNoLevel before. Written at start-up,
// read by every thread as it starts.
std::atomic<int> gProcessNice{kNoLevel};

id_t CurrentThreadId()
{
  return static_cast<id_t>(::syscall(SYS_gettid));
}

// getpriority may legitimately return -1, so errno tells the failure apart.
bool ThreadNice(id_t tid, int& nice)
{
  errno = 0;
  const int value = ::getpriority(PRIO_PROCESS, tid);
  if (value == -1 && errno != 0)
    return false;
  nice = value;
  return true;
}

void SetThreadNice(id_t tid, int nice)
{
  ::setpriority(PRIO_PROCESS, tid, nice);
}

} // namespace

void RaiseProcessPriority()
{
  const id_t tid = CurrentThreadId();
  int nice = 0;
  if (!ThreadNice(tid, nice))
    return;
  // Never lower a priority the user already raised further.
  if (nice > kRaisedNice)
    SetThreadNice(tid, kRaisedNice);
  if (ThreadNice(tid, nice))
    gProcessNice.store(nice, std::memory_order_relaxed);
}

void RaiseCurrentThreadPriority()
{
  const id_t tid = CurrentThreadId();
  int nice = 0;
  if (!ThreadNice(tid, nice))
    return;
  const int level = gProcessNice.load(std::memory_order_relaxed);
  const int base = level == kNoLevel ? nice : level;
  if (base > -20 && nice >= base)
    SetThreadNice(tid, base - 1);
}

void ApplyNormalThreadPriority()
{
  const int level = gProcessNice.load(std::memory_order_relaxed);
  if (level == kNoLevel)
    return;
  const id_t tid = CurrentThreadId();
  int nice = 0;
  if (ThreadNice(tid, nice) && nice != level)
    SetThreadNice(tid, level);
}

} // namespace platform
