#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "uci/uChessUCIText.h"

class TThreadPool;

// Half of the physical memory in megabytes, the largest Hash the engine offers.
std::uint64_t GetMaxHashSizeMB();

// What an embedding program (the tests, the fuzz target) may change about the front end; the engine
// itself uses the defaults.
struct TUCISettings
{
  // Receives every protocol line; empty for standard output. Called from the protocol thread and the
  // master search thread, so it must be safe for both.
  std::function<void(std::string_view)> Output;
  // Where books are looked for; blank for the executable's folder.
  std::string BookFolder;
  // The largest Hash offered; 0 for GetMaxHashSizeMB.
  std::uint64_t MaxHashMB = 0;
  // Perft deeper than this is counted at this depth.
  int MaxPerftDepth = 255;
};

// The front end: reads UCI lines from standard input and dispatches them.
class TUCI
{
public:
  explicit TUCI(TUCISettings ASettings = {});
  // Ends a running search (its "bestmove" is still written) before anything else goes.
  ~TUCI();
  TUCI(const TUCI&) = delete;
  TUCI& operator=(const TUCI&) = delete;

  // Reads and serves commands until "quit" or the end of standard input.
  void Execute();

  // One input chunk as the read loop sees it: lines are cut at line feeds and served in order. Public
  // so that the tests and the fuzz target drive the dispatcher in-process.
  void ProcessInput(std::string_view bytes);
  bool Terminated() const { return fTerminate; }

  // The engine's state, for tests that look at what a command did.
  TThreadPool& Pool() { return *ThreadPool; }

  // Writes one protocol line; the process ends with code 1 when the controller is gone.
  void SendCommand(std::string_view command) const;

private:
  void ProcessCommand(std::string_view line);
  void DoQuit();
  void DoIsReady();
  void DoNewGame();
  void DoCopyFEN();
  void DoUCI();
  void DoSetOption(const TWordList& AWords);
  void DoPosition(const TWordList& AWords);
  void DoGo(const TWordList& AWords);

  std::uint64_t MaxHashMB() const;

  // A line longer than this without a line feed is dropped up to its line feed.
  static constexpr std::size_t MaxPendingLine = 1 << 20;

  TUCISettings fSettings;
  std::unique_ptr<TThreadPool> ThreadPool;
  bool fTerminate = false;
  std::string fLastCommand;
  std::string fPending;
  bool fDiscardingLine = false;
  std::array<char, 4096> InputBuffer{};
};
