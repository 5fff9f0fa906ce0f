// Hand-run: how long the transposition table takes to be sized and to be cleared, at the default size
// and at the largest one the Hash option offers (half the physical memory). Each run starts from the
// pool's small table; the medians over the runs are printed last. The first run after other programs
// freed much memory is often far slower: the system then has to find the memory again.
// Usage: table_bench [largest megabytes] [runs]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Memory.h"
#include "platform/Stopwatch.h"
#include "search/uChessHashTable.h"

namespace {

double Milliseconds(const platform::TStopwatch& AClock)
{
  return static_cast<double>(AClock.ElapsedMicroseconds()) / 1000.0;
}

double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  const std::size_t n = AValues.size();
  return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
  const std::uint64_t largest = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : platform::TotalPhysicalMemory() >> 21;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  constexpr std::uint64_t defaultSize = 256;
  const char* const names[] = {"size 256", "clear 256", "size largest", "clear largest", "size 256 again"};
  std::vector<std::vector<double>> times(std::size(names));
  for (int run = 0; run < runs; ++run)
  {
    THashTable table(4);
    for (std::size_t step = 0; step < std::size(names); ++step)
    {
      const platform::TStopwatch clock;
      bool ok = true;
      if (step == 1 || step == 3)
        table.Clear();
      else
        ok = table.SetSize(step == 2 ? largest : defaultSize);
      times[step].push_back(Milliseconds(clock));
      if (!ok)
        std::printf("%s: the memory could not be had\n", names[step]);
      if (step == 2)
        std::printf("run %d: largest table %llu MB\n", run + 1, static_cast<unsigned long long>(table.Size()));
    }
    for (std::size_t step = 0; step < std::size(names); ++step)
      std::printf("  %-15s %9.2f ms\n", names[step], times[step].back());
    std::fflush(stdout);
  }
  std::printf("medians over %d runs:\n", runs);
  for (std::size_t step = 0; step < std::size(names); ++step)
    std::printf("  %-15s %9.2f ms\n", names[step], Median(times[step]));
  return 0;
}
