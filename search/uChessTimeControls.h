#pragma once

#include <cstdint>

#include "platform/Stopwatch.h"

enum TSearchType : std::uint8_t
{
  stAverageTime,
  stExactTime,
  stDepth,
  stInfinity,
  stNodes,
  stMate,
  stPerft,
};

// The limits of one search as "go" gives them. Each limit setter also sets the search type, so the
// last limit on a "go" line decides what ends the search.
class TTimeControl
{
public:
  TTimeControl() { Clear(true); }

  // Every limit back to 0; the search type and, unless asked, the move overhead survive.
  void Clear(bool AIncludeMoveOverhead);
  void Copy(const TTimeControl& ATimeControl);

  TSearchType SearchType() const { return fSearchType; }
  void SetSearchType(TSearchType AValue) { fSearchType = AValue; }
  std::uint32_t MoveOverhead() const { return fMoveOverhead; }
  void SetMoveOverhead(std::uint32_t AValue) { fMoveOverhead = AValue; }

  std::uint32_t WhiteTime() const { return fWhiteTime; }
  std::uint32_t WhiteIncrement() const { return fWhiteIncrement; }
  std::uint32_t BlackTime() const { return fBlackTime; }
  std::uint32_t BlackIncrement() const { return fBlackIncrement; }
  std::uint32_t MoveTime() const { return fMoveTime; }
  std::uint16_t MovesToGo() const { return fMovesToGo; }
  std::uint16_t Depth() const { return fDepth; }
  std::uint64_t Nodes() const { return fNodes; }
  std::uint8_t Mate() const { return fMate; }

  void SetWhiteTime(std::uint32_t AValue)
  {
    fWhiteTime = AValue;
    fSearchType = stAverageTime;
  }
  void SetWhiteIncrement(std::uint32_t AValue)
  {
    fWhiteIncrement = AValue;
    fSearchType = stAverageTime;
  }
  void SetBlackTime(std::uint32_t AValue)
  {
    fBlackTime = AValue;
    fSearchType = stAverageTime;
  }
  void SetBlackIncrement(std::uint32_t AValue)
  {
    fBlackIncrement = AValue;
    fSearchType = stAverageTime;
  }
  void SetMovesToGo(std::uint16_t AValue)
  {
    fMovesToGo = AValue;
    fSearchType = stAverageTime;
  }
  void SetMoveTime(std::uint32_t AValue)
  {
    fMoveTime = AValue;
    fSearchType = stExactTime;
  }
  void SetDepth(std::uint16_t AValue)
  {
    fDepth = AValue;
    fSearchType = stDepth;
  }
  void SetNodes(std::uint64_t AValue)
  {
    fNodes = AValue;
    fSearchType = stNodes;
  }
  void SetMate(std::uint8_t AValue)
  {
    fMate = AValue;
    fSearchType = stMate;
  }

  std::int64_t PanicTime() const { return fPanicTime; }
  std::int64_t TargetTime() const { return fTargetTime; }
  std::int64_t LastUpdate() const { return fLastUpdate; }
  void SetLastUpdate(std::int64_t AValue) { fLastUpdate = AValue; }
  const platform::TStopwatch& Stopwatch() const { return fStopWatch; }

private:
  platform::TStopwatch fStopWatch;
  std::uint32_t fBlackIncrement = 0;
  std::uint32_t fMoveTime = 0;
  TSearchType fSearchType = stAverageTime;
  std::uint32_t fWhiteIncrement = 0;
  std::uint32_t fBlackTime = 0;
  std::uint16_t fDepth = 0;
  std::uint64_t fNodes = 0;
  std::uint8_t fMate = 0;
  std::uint16_t fMovesToGo = 0;
  std::uint32_t fWhiteTime = 0;
  std::int64_t fPanicTime = 0;
  std::int64_t fTargetTime = 0;
  std::uint32_t fMoveOverhead = 10;
  std::int64_t fLastUpdate = 0;
};
