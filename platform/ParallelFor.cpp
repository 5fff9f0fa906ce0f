/*
 * Cuts an index range into chunks shared between new threads and the caller, and joins the threads
 * before returning because they refer to the caller's AWork.
 */
#include "platform/ParallelFor.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void ParallelFor(std::size_t ACount, std::size_t AWorkers, const std::function<void(std::size_t, std::size_t)>& AWork)
{
  const std::size_t workers = std::clamp<std::size_t>(AWorkers, 1, std::max<std::size_t>(ACount, 1));
  // The first ACount % workers ranges get one extra item: 10 items over 4 workers start at 0, 3, 6
  // and 8.
  const auto first = [&](std::size_t AIndex) { return ACount / workers * AIndex + std::min(AIndex, ACount % workers); };
  std::vector<std::thread> threads;
  std::size_t started = 1;
  try
  {
    threads.reserve(workers - 1);
    // Advances only after a thread has started, so after a throw it names the first range still to
    // run.
    for (; started < workers; ++started)
      threads.emplace_back(std::cref(AWork), first(started), first(started + 1));
  }
  catch (const std::exception&)
  {
    // Out of threads or memory: the ranges not handed out are done here.
  }
  AWork(first(0), first(1));
  for (std::size_t i = started; i < workers; ++i)
    AWork(first(i), first(i + 1));
  for (std::thread& t : threads)
    t.join();
}

} // namespace platform
