#include "search/uChessSearch.h"

#include <utility>

TChessSearch::TChessSearch(TSearchShared* AShared, THashTable* AHashTable, bool AMainThread)
    : fOwnShared(AShared ? nullptr : std::make_unique<TSearchShared>()), fShared(AShared ? AShared : fOwnShared.get()),
      fHashTable(AHashTable), fMainThread(AMainThread)
{
  fPlyData.reserve(256);
  for (int i = 0; i < 256; ++i)
    fPlyData.emplace_back(static_cast<std::uint8_t>(i), &fBoard, &fHistory, AMainThread);
  for (int i = 0; i < 255; ++i)
    fPlyData[i].Next = &fPlyData[i + 1];
  fMoves.reserve(TMoveList::Capacity);
  // Without a pool the master's node limit counts its own nodes; the pool replaces this with its sum.
  if (fMainThread)
    fTimeControl.SetOnGetNodes([this] { return AllNodes(); });
}

TChessSearch::~TChessSearch()
{
  Terminate();
  fShared->Wake();
  WaitFor();
}

void TChessSearch::PonderHit()
{
  TSearchState expected = ssPondering;
  fState.compare_exchange_strong(expected, ssSearching, std::memory_order_seq_cst);
}

void TChessSearch::ResetNodes()
{
  fNodes.store(0, std::memory_order_relaxed);
  fQNodes.store(0, std::memory_order_relaxed);
}

void TChessSearch::SetOnGetNodes(TOnGetNodesEvent AValue)
{
  fOnGetNodes = AValue;
  fTimeControl.SetOnGetNodes(std::move(AValue));
}

void TChessSearch::GetFEN(std::string& AFEN) const
{
  AFEN = fBoard.GetFEN();
}

void TChessSearch::Execute()
{
  while (!Terminated())
  {
    TSearchJob* job = nullptr;
    if (fJobQueue.Dequeue(job))
    {
      if (job)
      {
        try
        {
          RunJob(*job);
        }
        catch (...)
        {
          // RunJob answers for itself; nothing may end the thread.
        }
      }
      fState.store(ssIdle, std::memory_order_seq_cst);
      delete job;
      fShared->JobDone();
      continue;
    }
    // The signal is read before the last look at the queue, so a job queued after that look wakes us.
    const std::uint32_t seen = fShared->Signal.load(std::memory_order_acquire);
    if (!fJobQueue.IsEmpty() || Terminated())
      continue;
    fShared->WaitForSignal(seen);
  }
}

void TChessSearch::TakeOver(const TSearchJob& AJob)
{
  fAbortSearch = false;
  fBoard.Copy(AJob.Board());
  fTimeControl.Copy(AJob.TimeControl());
  fLocalGeneration = AJob.Generation();
  if (AJob.Ponder())
  {
    // Either this load sees the pool's hit generation, or the pool's compare-exchange sees pondering.
    fState.store(ssPondering, std::memory_order_seq_cst);
    if (fShared->PonderHitGeneration.load(std::memory_order_seq_cst) == fLocalGeneration)
      PonderHit();
  }
  else
    fState.store(ssSearching, std::memory_order_seq_cst);
  fSettings = AJob.Settings();
  if (fSettings.pvCount < 1)
    fSettings.pvCount = 1;
}

void TChessSearch::RunJob(const TSearchJob& AJob)
{
  // Nothing of an earlier position may survive into this search's answer, whatever fails below.
  fMoves.clear();
  TakeOver(AJob);
  try
  {
    fHistory.Decay();
    if (fMainThread)
    {
      fTimeControl.StartSearch(fBoard.SideToMove());
      fHashTable->OnGetFEN = [this](std::string& AFEN) { GetFEN(AFEN); };
    }
    GenerateRootMoves();
    IterativeDeepening();
  }
  catch (...)
  {
    // The root list still holds only legal moves of the root, so the answer below stays sound.
    fAbortSearch = true;
  }
  try
  {
    if (fMainThread)
    {
      SendUpdateStatistics();
      SendFinalInfo();
    }
  }
  catch (...)
  {}
  WaitForEnd();
  if (fMainThread)
  {
    StopHelpers();
    fState.store(ssIdle, std::memory_order_seq_cst);
    try
    {
      SendBestMove();
    }
    catch (...)
    {}
  }
  fState.store(ssIdle, std::memory_order_seq_cst);
}

void TChessSearch::GenerateRootMoves()
{
  fMoves.clear();
  // The pool has checked the search moves on this position: they are taken as they come.
  if (fSettings.SearchMoveList && !fSettings.SearchMoveList->empty())
  {
    for (const std::uint16_t m : *fSettings.SearchMoveList)
      fMoves.emplace_back(m, &fBoard, fHashTable);
    return;
  }
  TMoveList list;
  fBoard.GenerateMoves(list);
  for (int i = 0; i < list.Count; ++i)
    fMoves.emplace_back(list.Move[i], &fBoard, fHashTable);
}

void TChessSearch::SetRootWindow(int AIndex, std::int32_t& AAlpha, std::int32_t& ABeta)
{
  fFailHighCount = 0;
  fFailLowCount = 0;
  if (AIndex < fSettings.pvCount)
  {
    AAlpha = -MATE;
    ABeta = MATE;
    fFailLowBound = -MATE;
  }
  else
  {
    const std::int32_t s = fMoves[fSettings.pvCount - 1].Score();
    AAlpha = s;
    ABeta = s + 1;
    fFailLowBound = s;
  }
}

void TChessSearch::RootFailHigh(std::int32_t& ABeta)
{
  ABeta = MATE;
}

void TChessSearch::IterativeDeepening()
{
  TUnmakeMove rootUndo;
  TChessPlyData& root = fPlyData[0];
  fNodes.store(0, std::memory_order_relaxed);
  fQNodes.store(0, std::memory_order_relaxed);
  fDeepestSelective = 0;
  // A root without legal moves is mate or stalemate: nothing to search.
  if (fMoves.empty())
    return;
  int depth = 0;
  for (;;)
  {
    ++depth;
    fCurrentDepth = depth;
    fNodes.store(fNodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::int32_t best = -MATE;
    const int n = static_cast<int>(fMoves.size());
    for (int i = 0; i < n && !fAbortSearch; ++i)
    {
      const std::uint16_t m = fMoves[i].Move();
      if (fMainThread)
        SendCurrentMove(m, i, depth);
      fBoard.MakeMove(m, rootUndo);
      fHashTable->Prefetch(fBoard.Hash());
      root.MovePlayed = m;
      root.pvLength = 1;
      std::int32_t alpha, beta;
      SetRootWindow(i, alpha, beta);
      std::int32_t score = -AlphaBeta(1, depth - 1, -beta, -alpha);
      // Only a null-window search can fail high, and the wide re-search cannot reach MATE.
      while (!fAbortSearch && score >= beta)
      {
        RootFailHigh(beta);
        score = -AlphaBeta(1, depth - 1, -beta, -alpha);
      }
      if (fMainThread && fSettings.ShowRefutations && !fAbortSearch)
        SendRefutation(m);
      fBoard.UnMakeMove(rootUndo);
      if (!fAbortSearch)
      {
        if (score > alpha)
          root.UpdatePV();
        UpdateRootMove(depth, i, score, 3);
      }
      if (score > best)
        best = score;
    }
    if (fAbortSearch || IterationsDone(depth, best))
      return;
  }
}

bool TChessSearch::IterationsDone(int ADepth, std::int32_t ABest) const
{
  if (ADepth >= 255)
    return true;
  // A helper's clock never runs and it has no node total: under these limits it searches on until
  // the generation changes (the master raises it when it is done).
  if (!fMainThread)
    switch (fTimeControl.SearchType())
    {
      case stAverageTime:
      case stExactTime:
      case stNodes: return false;
      default: break;
    }
  return fTimeControl.ShouldExit(static_cast<std::uint16_t>(ADepth), ABest, AllNodes(),
                                 fState.load(std::memory_order_relaxed));
}

void TChessSearch::UpdateRootMove(int ADepth, int AIndex, std::int32_t AScore, int AMinimumDepth)
{
  TChessPV& e = fMoves[AIndex];
  e.SetScore(AScore);
  e.SetDepth(ADepth);
  e.StorePV(fPlyData[0]);
  if (AIndex == 0)
  {
    if (fMainThread && ADepth > AMinimumDepth)
      SendPVLine(ADepth);
    return;
  }
  // Only a strictly greater score passes, so on equal scores the move searched earlier stays ahead.
  int j = AIndex;
  while (j > 0 && AScore > fMoves[j - 1].Score())
  {
    std::swap(fMoves[j], fMoves[j - 1]);
    --j;
  }
  if (!fMainThread || ADepth <= 2)
    return;
  if (fSettings.pvCount == 1)
  {
    if (j == 0)
      SendPVLine(ADepth);
  }
  else if (j < fSettings.pvCount)
    SendMultiPVBlock(ADepth);
}

void TChessSearch::WaitForEnd()
{
  for (;;)
  {
    const std::uint32_t seen = fShared->Signal.load(std::memory_order_acquire);
    const bool waits = fState.load(std::memory_order_seq_cst) == ssPondering || fTimeControl.SearchType() == stInfinity;
    // A thread being destroyed ends its wait too, so its owner can never hang on it.
    if (!waits || GenerationChanged() || Terminated())
      return;
    fShared->WaitForSignal(seen);
  }
}

void TChessSearch::StopHelpers()
{
  if (fOnDoStop)
    fOnDoStop();
  else
    fShared->RaiseGeneration();
}
