#pragma once

#include <atomic>
#include <cstdint>

// What the thread pool and its search threads share while searches run. Every member is an atomic: the
// protocol thread, the master and the helpers all touch them without a lock.
struct TSearchShared
{
  // Names the current search. Raised by the protocol thread ("go", "stop", shutdown) and by the master
  // (its own time or node limit); a search ends as soon as it differs from its job's value.
  std::atomic<std::uint32_t> Generation{0};
  // The generation that "ponderhit" hit, so a thread that takes its pondering job late still searches.
  std::atomic<std::uint32_t> PonderHitGeneration{0xFFFFFFFFu};
  // Bumped (and notified) on every event a waiting search thread must see: a queued job, a new
  // generation, "ponderhit", termination. Threads block on it instead of polling.
  std::atomic<std::uint32_t> Signal{0};
  // Jobs queued and not yet let go by their thread; an untaken job counts. The protocol thread waits
  // for zero before it changes anything that search threads read.
  std::atomic<int> Outstanding{0};

  void Wake()
  {
    Signal.fetch_add(1, std::memory_order_acq_rel);
    Signal.notify_all();
  }

  // Returns the new generation.
  std::uint32_t RaiseGeneration()
  {
    const std::uint32_t g = Generation.fetch_add(1, std::memory_order_acq_rel) + 1;
    Wake();
    return g;
  }

  // Blocks until Signal differs from ASeen (the value read before the caller tested its condition).
  void WaitForSignal(std::uint32_t ASeen) const { Signal.wait(ASeen, std::memory_order_acquire); }

  void JobDone()
  {
    Outstanding.fetch_sub(1, std::memory_order_acq_rel);
    Outstanding.notify_all();
  }
};
