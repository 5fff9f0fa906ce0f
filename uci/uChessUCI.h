#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TWordList = std::vector<std::string>;

class TThreadPool;

// Compares ignoring the case of a..z only; every other byte must match exactly.
bool SameText(std::string_view a, std::string_view b);
// Removes every character with a code of 32 or below from both ends.
std::string_view TrimLine(std::string_view line);
// The words of a command: any run of spaces and tabs separates two, so no word is empty.
TWordList SplitWords(std::string_view line);

// The front end: reads UCI lines from standard input and dispatches them.
class TUCI
{
public:
  TUCI();
  ~TUCI();
  TUCI(const TUCI&) = delete;
  TUCI& operator=(const TUCI&) = delete;

  // Reads and serves commands until "quit" or the end of standard input.
  void Execute();

  // Writes one protocol line; the process ends with code 1 when the controller is gone.
  static void SendCommand(std::string_view command);

private:
  // One input chunk as the read loop sees it: lines are cut at line feeds and served in order.
  void ProcessInput(std::string_view bytes);
  void ProcessCommand(std::string_view line);
  void DoQuit();
  void DoIsReady();
  void DoNewGame();
  void DoCopyFEN();
  void DoPosition(const TWordList& AWords);
  void DoGo(const TWordList& AWords);

  // A line longer than this without a line feed is dropped up to its line feed.
  static constexpr std::size_t MaxPendingLine = 1 << 20;

  std::unique_ptr<TThreadPool> ThreadPool;
  bool fTerminate = false;
  std::string fLastCommand;
  std::string fPending;
  bool fDiscardingLine = false;
  std::array<char, 4096> InputBuffer{};
};
