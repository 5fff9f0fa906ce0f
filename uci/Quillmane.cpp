/*
 * Prepares the process and the chess tables, then serves UCI commands until "quit" or end of
 * input; an escaping exception goes to the last-resort handler.
 */
#include "board/uChessTables.h"
#include "platform/Console.h"
#include "platform/LastResort.h"
#include "platform/Priority.h"
#include "platform/Random.h"
#include "uci/uChessUCI.h"

int main()
{
  platform::InstallLastResortHandler();
  try
  {
    InitChessTables();
    platform::IgnoreSigpipe();
    platform::SeedRandomFromClock();
    platform::RaiseProcessPriority();
    platform::RaiseCurrentThreadPriority();
    {
      TUCI uci;
      uci.Execute();
    }
    return 0;
  }
  catch (...)
  {
    platform::LastResortForCurrentException("main");
  }
}
