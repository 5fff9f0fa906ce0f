#include "platform/Thread.h"

#include "platform/LastResort.h"
#include "platform/Priority.h"

namespace platform {

TThread::~TThread()
{
  Terminate();
  WaitFor();
  // A thread that destroys its own object cannot join itself; let it run out instead.
  if (fThread.joinable())
    fThread.detach();
}

void TThread::Start()
{
  if (!fThread.joinable())
    fThread = std::thread(&TThread::Run, this);
}

void TThread::WaitFor()
{
  // Waiting from inside the thread itself would deadlock; std::thread throws for it instead.
  if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
    fThread.join();
}

void TThread::Run()
{
  try
  {
    ApplyNormalThreadPriority();
    Execute();
  }
  catch (...)
  {
    LastResortForCurrentException("thread");
  }
}

} // namespace platform
