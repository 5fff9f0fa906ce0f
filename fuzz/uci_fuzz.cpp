// libFuzzer target: the command dispatcher, fed arbitrary bytes as standard input would bring them.
#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/uChessTables.h"
#include "platform/Clipboard.h"
#include "uci/uChessUCI.h"

namespace {

// Enough for a session: a handshake, options, a position, a few searches and their stops.
constexpr std::size_t MaxLines = 32;

const std::string& EmptyBookFolder()
{
  static const std::string folder = [] {
    std::string pattern = "/tmp/quill-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string("/nonexistent/");
  }();
  return folder;
}

// The engine offers as many threads as the process may run on. An instrumented search stops only
// at its next poll, tens of milliseconds after "stop" with one thread and seconds with fifteen, so
// every "go" after a large Threads value would make a slow input.
void KeepOneProcessor()
{
  const int cpu = sched_getcpu();
  if (cpu < 0)
    return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  KeepOneProcessor();
  InitChessTables();
  platform::SetClipboardSinkForTesting([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
  const std::string_view input(reinterpret_cast<const char*>(AData), ASize);
  // Each line may wait for a search to stop or clear the table: the lines, more than the bytes, set
  // what an input costs.
  if (ASize > 4096 || static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) > MaxLines)
    return -1;
  // Small tables and shallow perft keep one input fast; every other limit is the engine's own.
  TUCI uci(TUCISettings{[](std::string_view) {}, EmptyBookFolder(), 8, 3});
  uci.ProcessInput(input);
  uci.ProcessInput("\n");
  // Leaving the scope ends a running search, as the end of input does.
  return 0;
}
