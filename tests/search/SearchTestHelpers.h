/*
 * Collects the lines a search sends so that tests can wait for, count or read them, and builds
 * jobs to give to a search. The writing thread goes through the callback from Sink, which appends
 * under the mutex and then wakes the waiters. A waiting test rescans the stored lines at each
 * wake, so a line that came before the wait also satisfies it, unless Clear removed it.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "search/uChessSearch.h"
#include "tests/board/BoardTestHelpers.h"

// The lines a search writes, collected from whichever thread writes them.
class TLineLog
{
public:
  // The callback keeps a pointer to this log, so the log must outlive whatever may still call it.
  TOnSendCommand Sink()
  {
    return [this](std::string_view line) {
      {
        std::lock_guard<std::mutex> lock(fMutex);
        fLines.emplace_back(line);
      }
      fChanged.notify_all();
    };
  }

  // Returns a copy, so the caller can go through it while more lines arrive.
  std::vector<std::string> Lines() const
  {
    std::lock_guard<std::mutex> lock(fMutex);
    return fLines;
  }

  void Clear()
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fLines.clear();
  }

  // Waits until some line satisfies APredicate; false after ATimeout.
  bool WaitUntil(const std::function<bool(const std::string&)>& APredicate,
                 std::chrono::milliseconds ATimeout = std::chrono::seconds(30))
  {
    std::unique_lock<std::mutex> lock(fMutex);
    // APredicate runs with fMutex held, so it must not call this log's own methods, which lock it
    // again.
    return fChanged.wait_for(lock, ATimeout, [&] {
      for (const std::string& l : fLines)
        if (APredicate(l))
          return true;
      return false;
    });
  }

  bool WaitFor(std::string_view APrefix, std::chrono::milliseconds ATimeout = std::chrono::seconds(30))
  {
    return WaitUntil([&](const std::string& l) { return l.starts_with(APrefix); }, ATimeout);
  }

  int Count(std::string_view APrefix) const
  {
    std::lock_guard<std::mutex> lock(fMutex);
    int n = 0;
    for (const std::string& l : fLines)
      n += l.starts_with(APrefix);
    return n;
  }

private:
  mutable std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<std::string> fLines;
};

// A job of a fixed-depth search of a FEN for the shared state's current generation.
inline std::unique_ptr<TSearchJob> MakeJob(const TSearchShared& AShared, const char* AFEN, int ADepth)
{
  auto job = std::make_unique<TSearchJob>();
  job->Board().SetFEN(AFEN);
  // The depth is cut to 16 bits: 65537 would become 1.
  job->TimeControl().SetDepth(static_cast<std::uint16_t>(ADepth));
  // The job gets the generation read at this moment; a later change in AShared does not reach it.
  job->SetGeneration(AShared.Generation.load());
  return job;
}

inline bool Contains(std::string_view AText, std::string_view APart)
{
  return AText.find(APart) != std::string_view::npos;
}
