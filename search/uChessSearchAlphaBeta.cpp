#include "search/uChessSearch.h"

// The search below the root. Everything here runs on the hot path: no allocation, no strings, no
// virtual calls; lines go out only from the rare report branches.

namespace {

// A move better than the best so far; one that also beats alpha heads the node's line, unless the
// search is being abandoned and its lines mean nothing.
inline void RaiseBest(std::int32_t AScore, std::int32_t& ABest, std::int32_t& AAlpha, TChessPlyData& APlyData,
                      bool AAborted)
{
  if (AScore <= ABest)
    return;
  ABest = AScore;
  if (AScore > AAlpha)
  {
    AAlpha = AScore;
    if (!AAborted)
      APlyData.UpdatePV();
  }
}

} // namespace

void TChessSearch::Poll(std::uint8_t APly)
{
  // The generation only grows, so once changed it stays changed until the next job.
  if (GenerationChanged())
    fAbortSearch = true;
  if (!fMainThread)
    return;
  const TSearchState state = fState.load(std::memory_order_relaxed);
  if (fTimeControl.ShouldExit(state))
  {
    fAbortSearch = true;
    // A pondering search that reaches its limit ends quietly and waits for "ponderhit" or "stop".
    if (state != ssPondering)
      StopHelpers();
  }
  if (!fAbortSearch)
    PeriodicStatistics(APly);
}

std::int32_t TChessSearch::AlphaBeta(std::uint8_t APly, int ADepth, std::int32_t AAlpha, std::int32_t ABeta)
{
  if (ADepth <= 0)
    return Quiesce(APly, AAlpha, ABeta);

  const std::uint64_t nodes = fNodes.load(std::memory_order_relaxed) + 1;
  fNodes.store(nodes, std::memory_order_relaxed);
  if ((nodes & 4095) == 0)
    Poll(APly);

  TChessPlyData& pd = fPlyData[APly];
  if (fBoard.IsRepetitionDraw())
  {
    pd.pvLength = APly;
    return 0;
  }

  if (MATE - APly <= AAlpha)
    return AAlpha;
  if (APly - MATE >= ABeta)
    return ABeta;
  const std::uint64_t inCheck = fBoard.InCheck();
  if (!inCheck && APly - MATE + 2 >= ABeta)
    return ABeta;

  const std::uint64_t key = fBoard.Hash();
  pd.HashMove = 0;
  std::int32_t ttScore;
  std::uint8_t ttDepth, ttFlags;
  if (fHashTable->Probe(key, APly, ttScore, pd.HashMove, ttDepth, ttFlags) && ABeta == AAlpha + 1 &&
      ADepth <= ttDepth &&
      (ttFlags == hfExact || (ttFlags == hfUpperBound && ttScore <= AAlpha) ||
       (ttFlags == hfLowerBound && ttScore >= ABeta)))
    return ttScore;

  const bool nullWindow = AAlpha + 1 == ABeta;
  std::int32_t a = AAlpha;
  std::int32_t b = ABeta;
  std::int32_t best = -MATE;
  int count = 0;
  pd.GenerateMoveState = gmsInitializeAlphaBeta;
  while (!fAbortSearch)
  {
    const std::uint16_t m = pd.GetNextMove();
    if (!m)
      break;
    fBoard.MakeMove(m, pd.UnmakeMove);
    // A quiescence child never probes, so its bucket is not fetched.
    if (ADepth > 1)
      fHashTable->Prefetch(fBoard.Hash());
    pd.MovePlayed = m;
    ++count;
    // A child without depth left is a quiescence node; calling it directly saves a frame per leaf.
    std::int32_t score = ADepth > 1 ? -AlphaBeta(APly + 1, ADepth - 1, -b, -a) : -Quiesce(APly + 1, -b, -a);
    // A null-window probe that beats alpha in a wider node is searched again with the node's window.
    if (!nullWindow && score > a && a + 1 == b && !fAbortSearch)
      score = ADepth > 1 ? -AlphaBeta(APly + 1, ADepth - 1, -ABeta, -a) : -Quiesce(APly + 1, -ABeta, -a);
    fBoard.UnMakeMove(pd.UnmakeMove);

    if (score >= ABeta)
    {
      if (!fAbortSearch)
      {
        const TMoveRecord& r = MoveTable[m];
        if (r.Captured == 0)
          fHistory.History[r.Piece][r.ToSquare] += static_cast<std::int32_t>(ADepth * ADepth);
        fHashTable->Store(key, APly, score, m, static_cast<std::uint8_t>(ADepth), hfLowerBound);
      }
      return score;
    }
    RaiseBest(score, best, a, pd, fAbortSearch);
    b = a + 1;
  }

  if (count == 0)
  {
    pd.pvLength = APly;
    return inCheck ? APly - MATE : 0;
  }
  if (!fAbortSearch)
  {
    if (best > AAlpha)
      fHashTable->Store(key, APly, best, pd.pv[APly], static_cast<std::uint8_t>(ADepth), hfExact);
    else
      fHashTable->Store(key, APly, best, 0, static_cast<std::uint8_t>(ADepth), hfUpperBound);
  }
  return best;
}

std::int32_t TChessSearch::Quiesce(std::uint8_t APly, std::int32_t AAlpha, std::int32_t ABeta)
{
  fQNodes.store(fQNodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (fMainThread && APly > fDeepestSelective)
  {
    fDeepestSelective = APly;
    SendSelectiveDepth(APly);
  }

  TChessPlyData& pd = fPlyData[APly];
  if (fBoard.IsRepetitionDraw())
  {
    pd.pvLength = APly;
    return 0;
  }
  const std::int32_t eval = fBoard.Evaluation();
  if (APly >= 255 || fAbortSearch)
  {
    // An empty line here, so a parent never copies a stale one.
    pd.pvLength = APly;
    return eval;
  }
  const std::uint64_t inCheck = fBoard.InCheck();
  if (eval >= ABeta && !inCheck)
    return eval;

  pd.GenerateMoveState = gmsInitializeQuiescent;
  const bool nullWindow = AAlpha + 1 == ABeta;
  std::int32_t a = AAlpha;
  std::int32_t b = ABeta;
  std::int32_t best;
  if (inCheck)
    best = -MATE;
  else
  {
    best = eval;
    pd.pvLength = APly;
    if (eval > a)
      a = eval;
  }
  int count = 0;
  while (!fAbortSearch)
  {
    const std::uint16_t m = pd.GetNextMove();
    if (!m)
      break;
    fBoard.MakeMove(m, pd.UnmakeMove);
    pd.MovePlayed = m;
    ++count;
    std::int32_t score = -Quiesce(APly + 1, -b, -a);
    if (!nullWindow && score > a && a + 1 == b)
      score = -Quiesce(APly + 1, -ABeta, -a);
    fBoard.UnMakeMove(pd.UnmakeMove);
    if (score >= ABeta)
      return score;
    RaiseBest(score, best, a, pd, fAbortSearch);
    b = a + 1;
  }
  if (inCheck && count == 0)
  {
    pd.pvLength = APly;
    return APly - MATE;
  }
  return best;
}
