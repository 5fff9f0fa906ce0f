#include "platform/Thread.h"

#include "platform/LastResort.h"
#include "platform/Priority.h"

namespace platform {

TThread::~TThread()
{
  if (!fThread.joinable())
    return;
  // A thread that destroys its own object cannot join itself; it touches nothing of it afterwards.
  if (fThread.get_id() == std::this_thread::get_id())
  {
    fThread.detach();
    return;
  }
  LastResort("thread object destroyed before its thread was waited for");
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
