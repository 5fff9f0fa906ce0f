// Hand-run: the time from "stop" to "bestmove" (median of 20 "go infinite" / "stop" pairs, 4 threads)
// and the processor time an idle engine with 8 threads uses. Usage: stop_latency_bench ENGINE
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/ChildProcess.h"

int main(int argc, char** argv)
{
  if (argc < 2)
  {
    std::fprintf(stderr, "usage: %s ENGINE\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  {
    // The block ends this engine object's life before the idle measurement starts a second one.
    platform::TChildProcess engine({}, argv[1]);
    engine.ReadLine();
    engine.Send("setoption name Threads value 4");
    engine.Sync();
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i)
    {
      engine.Send("position startpos");
      engine.Send("go infinite");
      engine.Sync();
      // Gives the search time to get under way, so that stop meets a running search and not one
      // still starting.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const auto start = Clock::now();
      engine.Send("stop");
      // Output that arrives ahead of the bestmove line is read and dropped; the loop also ends
      // when ReadLine gives no line.
      while (auto line = engine.ReadLine())
        if (line->rfind("bestmove", 0) == 0)
          break;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("stop to bestmove, 4 threads: median %.3f ms, min %.3f, max %.3f\n", ms[ms.size() / 2], ms.front(),
                ms.back());
  }
  {
    platform::TChildProcess engine({}, argv[1]);
    engine.ReadLine();
    engine.Send("setoption name Threads value 8");
    engine.Sync();
    const long ticks = sysconf(_SC_CLK_TCK);
    const long before = engine.CpuTicks();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long used = engine.CpuTicks() - before;
    // sleep_for may last longer than asked, so the share is worked out over the time that really
    // passed.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // For example, 5 ticks at 100 per second over 10 s give 100 * 5 / 100 / 10 = 0.5%.
    std::printf("idle, 8 threads: %.2f%% of one core over %.1f s\n", 100.0 * used / ticks / seconds, seconds);
  }
  return 0;
}
