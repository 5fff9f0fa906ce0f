// libFuzzer target: the command dispatcher, fed arbitrary bytes as standard input would bring them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/uChessTables.h"
#include "platform/Clipboard.h"
#include "uci/uChessUCI.h"

namespace {

const std::string& EmptyBookFolder()
{
  static const std::string folder = [] {
    std::string pattern = "/tmp/quill-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string("/nonexistent/");
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  InitChessTables();
  platform::SetClipboardSinkForTesting([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
  if (ASize > 4096)
    return -1;
  // Small tables and shallow perft keep one input fast; every other limit is the engine's own.
  TUCI uci(TUCISettings{[](std::string_view) {}, EmptyBookFolder(), 8, 3});
  uci.ProcessInput(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  uci.ProcessInput("\n");
  // Leaving the scope ends a running search, as the end of input does.
  return 0;
}
