#include "platform/Sleep.h"

#include <cerrno>
#include <ctime>

namespace platform {

void SleepMicroseconds(std::int64_t us)
{
  if (us <= 0)
    return;
  // An absolute deadline keeps a sleep interrupted by a signal from growing when it is resumed.
  timespec deadline{};
  if (::clock_gettime(CLOCK_MONOTONIC, &deadline) != 0)
    return;
  deadline.tv_sec += static_cast<time_t>(us / 1000000);
  deadline.tv_nsec += static_cast<long>(us % 1000000) * 1000;
  if (deadline.tv_nsec >= 1000000000)
  {
    deadline.tv_nsec -= 1000000000;
    ++deadline.tv_sec;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
  {}
}

} // namespace platform
