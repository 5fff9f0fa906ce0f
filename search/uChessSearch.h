#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "platform/Thread.h"
#include "search/LockFreeQueue.h"
#include "search/uChessHashTable.h"
#include "search/uChessHistory.h"
#include "search/uChessPV.h"
#include "search/uChessPlyData.h"
#include "search/uChessTimeControls.h"
#include "search/uSearchJob.h"
#include "search/uSearchShared.h"

using TOnSendCommand = std::function<void(std::string_view)>;

// One search thread. The pool makes it, calls Start, hands it jobs through its queue and wakes it
// through the shared signal; the master (the first thread) alone keeps the clock and writes lines.
class TChessSearch final : public platform::TThread
{
public:
  TChessSearch(TSearchShared* AShared, THashTable* AHashTable, bool AMainThread);
  // Asks the thread to end and joins it before any member goes.
  ~TChessSearch() override;

  bool MainThread() const { return fMainThread; }
  TSearchState SearchState() const { return fState.load(std::memory_order_acquire); }
  void SetSearchState(TSearchState AValue) { fState.store(AValue, std::memory_order_release); }
  // "ponderhit": pondering becomes searching; any other state is left alone.
  void PonderHit();

  TChessBoard& Board() { return fBoard; }
  TChessHistory& History() { return fHistory; }
  TTimeControl& TimeControl() { return fTimeControl; }
  int pvCount() const { return fSettings.pvCount; }
  TLockFreeQueue<TSearchJob*>& JobQueue() { return fJobQueue; }

  // Written only by this thread, read by others relaxed; zeroed by the pool before jobs are queued.
  std::uint64_t Nodes() const { return fNodes.load(std::memory_order_relaxed); }
  std::uint64_t QNodes() const { return fQNodes.load(std::memory_order_relaxed); }
  std::uint64_t AllNodes() const { return Nodes() + QNodes(); }
  void ResetNodes();

  void SetOnSendCommand(TOnSendCommand AValue) { fOnSendCommand = std::move(AValue); }
  void SetOnDoStop(std::function<void()> AValue) { fOnDoStop = std::move(AValue); }
  void SetOnGetNodes(TOnGetNodesEvent AValue);

  // Searches one job on the calling thread exactly as the thread body does (the tests' way to run a
  // single-threaded search without starting the thread).
  void RunJob(const TSearchJob& AJob);
  // The generation counter and wake signal this thread follows (its own when made without a pool).
  TSearchShared& Shared() { return *fShared; }
  // The root list of the last search, best first.
  const std::vector<TChessPV>& Moves() const { return fMoves; }

  void GetFEN(std::string& AFEN) const;

  // "cp N", "mate N" (own moves to mate) or "mate -N".
  static std::string ScoreToStr(std::int32_t AScore);
  // Milliseconds a search runs before "currmove" and "refutation" lines go out.
  std::uint16_t InfoDelay() const { return fInfoDelay; }
  void SetInfoDelay(std::uint16_t AValue) { fInfoDelay = AValue; }

  void PeriodicStatistics(int APly);
  void SendCurrentLine(int APly);
  void SendUpdateStatistics();

protected:
  void Execute() override;

private:
  // The job's position, limits and settings become this thread's.
  void TakeOver(const TSearchJob& AJob);
  void GenerateRootMoves();
  void IterativeDeepening();
  void SetRootWindow(int AIndex, std::int32_t& AAlpha, std::int32_t& ABeta);
  void RootFailHigh(std::int32_t& ABeta);
  void UpdateRootMove(int ADepth, int AIndex, std::int32_t AScore, int AMinimumDepth);
  // Whether the iterations end after a completed one.
  bool IterationsDone(int ADepth, std::int32_t ABest) const;
  // A finished pondering or infinite search waits here for "ponderhit", "stop" or a new "go".
  void WaitForEnd();
  // The master's end of a search: no helper keeps searching once "bestmove" is out.
  void StopHelpers();

  std::int32_t AlphaBeta(std::uint8_t APly, int ADepth, std::int32_t AAlpha, std::int32_t ABeta);
  std::int32_t Quiesce(std::uint8_t APly, std::int32_t AAlpha, std::int32_t ABeta);
  // Every 4096 full-width nodes: the generation, on the master also the clock and the statistics.
  void Poll(std::uint8_t APly);
  bool GenerationChanged() const { return fShared->Generation.load(std::memory_order_relaxed) != fLocalGeneration; }
  std::uint64_t TotalNodes() const { return fOnGetNodes ? fOnGetNodes() : AllNodes(); }

  void SendCurrentMove(std::uint16_t AMove, int AIndex, int ADepth);
  void SendRefutation(std::uint16_t AMove);
  void SendSelectiveDepth(int APly);
  void SendPVLine(int ADepth);
  void SendMultiPVBlock(int ADepth);
  void SendFinalInfo();
  void SendBestMove();
  void Send(std::string_view ALine)
  {
    if (fOnSendCommand)
      fOnSendCommand(ALine);
  }

  // Used when the thread is made without a pool (tests, benches).
  std::unique_ptr<TSearchShared> fOwnShared;
  TSearchShared* fShared;
  std::uint32_t fLocalGeneration = 0;
  // Written by this thread and by "ponderhit" (compare-exchange from pondering only).
  std::atomic<TSearchState> fState{ssIdle};
  THashTable* fHashTable;
  TChessHistory fHistory;
  TChessBoard fBoard{false};
  bool fMainThread;
  TOnSendCommand fOnSendCommand;
  std::function<void()> fOnDoStop;
  TTimeControl fTimeControl;
  TOnGetNodesEvent fOnGetNodes;
  // Written only by this thread (relaxed load and store, no read-modify-write), read relaxed by others.
  std::atomic<std::uint64_t> fNodes{0};
  std::atomic<std::uint64_t> fQNodes{0};
  std::uint8_t fDeepestSelective = 0;
  // The iteration being searched, for the selective-depth line.
  int fCurrentDepth = 0;
  std::vector<TChessPlyData> fPlyData;
  std::vector<TChessPV> fMoves;
  int fFailHighCount = 0;
  int fFailLowCount = 0;
  std::int32_t fFailLowBound = 0;
  std::uint16_t fInfoDelay = 300;
  bool fAbortSearch = true;
  TLockFreeQueue<TSearchJob*> fJobQueue;
  // The job's settings; pvCount is at least 1.
  TSearchSettings fSettings;
};
