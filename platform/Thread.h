#pragma once

#include <atomic>
#include <thread>

namespace platform {

// A thread object in the style the search expects: construct, Start(), later Terminate() and
// WaitFor(). Execute() polls Terminated() between jobs. An exception that escapes Execute() ends the
// process through the last-resort handler (one line on stderr, exit code 1). The search threads catch
// what a job throws inside their own Execute(), so a failed search still answers with its "bestmove";
// only a fault outside a job reaches the handler.
//
// Join order: the thread is joined before any part of its object is destroyed. Members of a derived
// class are gone by the time ~TThread runs, so the derived class stops and joins first thing in its
// own destructor (or its owner does so before deleting it), waking the thread if it sleeps:
//
//   ~TSearchThread() override { Terminate(); fQueue.Wake(); WaitFor(); }
//
// ~TThread only checks that this was done: a thread still joinable there could be running Execute()
// on a destroyed object, so it ends the process through the last-resort handler instead.
class TThread
{
public:
  TThread() = default;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  virtual ~TThread();

  // Starts Execute() on a new thread at the process's normal thread priority. Once only.
  void Start();
  void Terminate() { fTerminated.store(true, std::memory_order_release); }
  bool Terminated() const { return fTerminated.load(std::memory_order_acquire); }
  // Joins the thread; returns at once if it was never started or has been waited for already.
  void WaitFor();

protected:
  virtual void Execute() = 0;

private:
  void Run();

  // Written by any thread through Terminate(), read by the thread body.
  std::atomic<bool> fTerminated{false};
  std::thread fThread;
};

} // namespace platform
