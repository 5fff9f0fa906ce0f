// libFuzzer target: the command dispatcher, fed arbitrary bytes as standard input would bring them.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "board/uChessTables.h"
#include "platform/Clipboard.h"
#include "uci/uChessUCI.h"

namespace {

// Enough for a session: a handshake, options, a position, a few searches and their stops.
constexpr std::size_t MaxLines = 32;

// A Polyglot move without promotion: to-file, to-rank, from-file and from-rank in three bits each.
constexpr std::uint16_t BookMove(std::string_view AText)
{
  return static_cast<std::uint16_t>((AText[2] - 'a') | (AText[3] - '1') << 3 | (AText[0] - 'a') << 6 |
                                    (AText[1] - '1') << 9);
}

struct TBookEntry
{
  std::uint64_t Key;
  std::uint16_t Move;
  std::uint16_t Weight;
};

// Polyglot keys of the start position and of the position after 1. e4.
constexpr std::uint64_t StartKey = 0x463b96181691fc9c;
constexpr std::uint64_t AfterE4Key = 0x823c9b50fd114196;

// a.bin, the larger, is the default book; its heaviest entry is no legal move. b.bin goes one move
// further, and empty.bin holds nothing.
constexpr std::array<TBookEntry, 3> BookA{{
    {StartKey, BookMove("e2e4"), 10},
    {StartKey, BookMove("d2d4"), 5},
    {StartKey, BookMove("e2e5"), 40},
}};
constexpr std::array<TBookEntry, 2> BookB{{
    {StartKey, BookMove("g1f3"), 1},
    {AfterE4Key, BookMove("c7c5"), 3},
}};

template <std::size_t N>
void WriteBook(const std::string& APath, const std::array<TBookEntry, N>& AEntries)
{
  std::ofstream file(APath, std::ios::binary);
  auto put = [&](std::uint64_t AValue, int ABytes) {
    for (int shift = 8 * (ABytes - 1); shift >= 0; shift -= 8)
      file.put(static_cast<char>(AValue >> shift));
  };
  for (const TBookEntry& entry : AEntries)
  {
    put(entry.Key, 8);
    put(entry.Move, 2);
    put(entry.Weight, 2);
    put(0, 4);
  }
}

// The target's own books, so that "uci" offers the book options and a search may answer from one.
const std::string& BookFolder()
{
  static const std::string folder = [] {
    std::string pattern = "/tmp/quill-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
      return std::string("/nonexistent/");
    const std::string made = pattern + "/";
    WriteBook(made + "a.bin", BookA);
    WriteBook(made + "b.bin", BookB);
    WriteBook(made + "empty.bin", std::array<TBookEntry, 0>{});
    return made;
  }();
  return folder;
}

void RemoveBookFolder()
{
  const std::string& folder = BookFolder();
  for (const char* name : {"a.bin", "b.bin", "empty.bin"})
    std::remove((folder + name).c_str());
  rmdir(folder.c_str());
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
  BookFolder();
  std::atexit(RemoveBookFolder);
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
  TUCI uci(TUCISettings{[](std::string_view) {}, BookFolder(), 8, 3});
  uci.ProcessInput(input);
  uci.ProcessInput("\n");
  // Leaving the scope ends a running search, as the end of input does.
  return 0;
}
