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
  int pvCount() const { return fpvCount; }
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
  // The root list of the last search, best first.
  const std::vector<TChessPV>& Moves() const { return fMoves; }

  void GetFEN(std::string& AFEN) const;

  void PeriodicStatistics(int APly);
  void SendCurrentLine(int APly);
  void SendUpdateStatistics();

protected:
  void Execute() override;

private:
  // ... GenerateRootMoves, IterativeDeepening, SetRootWindow, RootFailHigh, UpdateRootMove,
  // AlphaBeta, Quiesce, GenerationChanged, ScoreToStr, SendCurrentMove, SendRefutation, SendFinalInfo
  // and the fields (fShared, fLocalGeneration, fState, fHashTable, fHistory, fBoard, fMainThread,
  // fOnSendCommand, fOnDoStop, fpvCount, fTimeControl, fOnGetNodes, fNodes, fQNodes, fDeepestSelective,
  // fPlyData, fMoves, fFailHighCount, fFailLowCount, fFailLowBound, fInfoDelay, fAbortSearch, fJobQueue,
  // fShowRefutations, fShowCurrentLine, fSearchMoves) are the implementer's.
  std::atomic<TSearchState> fState{ssIdle};
  std::atomic<std::uint64_t> fNodes{0};
  std::atomic<std::uint64_t> fQNodes{0};
  TChessBoard fBoard{false};
  TChessHistory fHistory;
  TTimeControl fTimeControl;
  TLockFreeQueue<TSearchJob*> fJobQueue;
  std::vector<TChessPV> fMoves;
  bool fMainThread;
  int fpvCount = 1;
  TOnSendCommand fOnSendCommand;
  std::function<void()> fOnDoStop;
};
