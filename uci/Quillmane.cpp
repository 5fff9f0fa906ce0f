#include <exception>
#include <string>

#include "board/uChessTables.h"
#include "platform/Console.h"
#include "platform/LastResort.h"
#include "platform/Priority.h"
#include "platform/Random.h"
#include "platform/Stopwatch.h"
#include "uci/uChessUCI.h"

#include <chrono>

int main()
{
  try {
    InitChessTables();
    platform::IgnoreSigpipe();
    platform::SeedRandom(static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    platform::RaiseProcessPriority();
    platform::RaiseCurrentThreadPriority();
    {
      TUCI uci;
      uci.Execute();
    }
    return 0;
  } catch (const std::exception& e) {
    platform::LastResort(std::string("unhandled error: ") + e.what());
  } catch (...) {
    platform::LastResort("unhandled error of unknown kind");
  }
}
