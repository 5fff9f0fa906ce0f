#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Elapsed time on the monotonic clock; wall-clock changes never show in search timing.
class TStopwatch
{
public:
  TStopwatch() { Start(); }

  void Start() { fStart = Clock::now(); }

  std::int64_t ElapsedMilliseconds() const
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - fStart).count();
  }

  std::int64_t ElapsedMicroseconds() const
  {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - fStart).count();
  }

private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point fStart;
};

} // namespace platform
