#include "search/uChessTimeControls.h"

#include <algorithm>
#include <cmath>

TTimeControl::TTimeControl(TOnGetNodesEvent AOnGetNodes) : fOnGetNodes(std::move(AOnGetNodes))
{
  Clear(true);
}

void TTimeControl::Clear(bool AIncludeMoveOverhead)
{
  fWhiteTime = fBlackTime = fWhiteIncrement = fBlackIncrement = fMoveTime = 0;
  fDepth = 0;
  fNodes = 0;
  fMate = 0;
  fMovesToGo = 0;
  if (AIncludeMoveOverhead)
    fMoveOverhead = 10;
}

void TTimeControl::Copy(const TTimeControl& ATimeControl)
{
  fBlackTime = ATimeControl.fBlackTime;
  fBlackIncrement = ATimeControl.fBlackIncrement;
  fMoveTime = ATimeControl.fMoveTime;
  fSearchType = ATimeControl.fSearchType;
  fMoveOverhead = ATimeControl.fMoveOverhead;
  fWhiteTime = ATimeControl.fWhiteTime;
  fWhiteIncrement = ATimeControl.fWhiteIncrement;
  fDepth = ATimeControl.fDepth;
  fNodes = ATimeControl.fNodes;
  fMate = ATimeControl.fMate;
  fMovesToGo = ATimeControl.fMovesToGo;
  fLastUpdate = ATimeControl.fLastUpdate;
  fPanicTime = 0;
  fTargetTime = 0;
}

void TTimeControl::StartSearch(std::uint8_t ASideToMove)
{
  fStopWatch.Start();
  fStarted = true;
  fLastUpdate = 0;
  if (fSearchType != stAverageTime)
    return;

  const bool white = ASideToMove == 0;
  const std::int64_t own = white ? fWhiteTime : fBlackTime;
  const std::int64_t opp = white ? fBlackTime : fWhiteTime;
  const std::int64_t inc = white ? fWhiteIncrement : fBlackIncrement;
  const std::int64_t inc80 = inc * 4 / 5;
  const std::int64_t overhead = fMoveOverhead;

  std::int64_t target;
  std::int64_t panic;
  if (fMovesToGo > 0)
  {
    target = std::max<std::int64_t>(own / fMovesToGo + inc80 - overhead, 1);
    panic = std::min(own - overhead, target * 3 / 2);
  }
  else
  {
    target = std::max<std::int64_t>(own / 25 + inc80 - overhead, 1);
    // Equal increments: spend more while ahead on the clock, less while behind. At most twice the plain
    // target: against an opponent with almost no time left the factor would spend half the clock.
    if (fWhiteIncrement == fBlackIncrement && opp > 0)
    {
      const double factor = std::min(std::sqrt(static_cast<double>(own) / static_cast<double>(opp)), 2.0);
      target = static_cast<std::int64_t>(std::nearbyint(factor * static_cast<double>(target)));
    }
    panic = target * 3 / 2;
  }
  // An increment is earned only after the move: never plan beyond what the clock holds now.
  const std::int64_t available = std::max<std::int64_t>(own - overhead, 1);
  fTargetTime = std::clamp<std::int64_t>(target, 1, available);
  fPanicTime = std::clamp<std::int64_t>(panic, 1, available);
}

std::int64_t TTimeControl::ExactTimeLimit() const
{
  return std::max<std::int64_t>(static_cast<std::int64_t>(fMoveTime) - fMoveOverhead, 1);
}

bool TTimeControl::ShouldExit(TSearchState AState) const
{
  switch (fSearchType)
  {
    case stAverageTime: return AState != ssPondering && Elapsed() >= fPanicTime;
    case stExactTime: return AState != ssPondering && Elapsed() >= ExactTimeLimit();
    case stNodes: return fOnGetNodes && fOnGetNodes() >= fNodes;
    default: return false;
  }
}

bool TTimeControl::ShouldExit(std::uint16_t ADepth, std::int32_t AScore, std::uint64_t ANodes,
                              TSearchState ASearchState) const
{
  if (ADepth >= 255)
    return true;
  switch (fSearchType)
  {
    case stAverageTime: {
      if (ASearchState == ssPondering)
        return false;
      // The time so far times the mean branching factor: roughly what the next iteration would cost.
      const double branching = std::pow(static_cast<double>(ANodes), 1.0 / std::max<std::uint16_t>(ADepth, 1));
      return static_cast<double>(Elapsed()) * branching >= 1.5 * static_cast<double>(fTargetTime);
    }
    case stExactTime: return ASearchState != ssPondering && Elapsed() >= ExactTimeLimit();
    case stDepth: return ADepth >= fDepth;
    case stNodes: return fOnGetNodes && fOnGetNodes() >= fNodes;
    case stMate: {
      // A mate at ply p scores MATE - p; mate in n moves means p <= 2n - 1. Mate 0 wraps to the lowest
      // score, so any finished iteration ends it.
      const auto threshold = static_cast<std::int32_t>(static_cast<std::uint32_t>(MATE) + 1u - 2u * fMate);
      return AScore >= threshold;
    }
    default: return false;
  }
}

std::int64_t TTimeControl::Elapsed() const
{
  if (fClock)
    return fClock();
  return fStarted ? fStopWatch.ElapsedMilliseconds() : 0;
}

void TTimeControl::SetClock(std::function<std::int64_t()> AClock)
{
  fClock = std::move(AClock);
}
