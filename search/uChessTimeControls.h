#pragma once

#include <cstdint>
#include <functional>

#include "board/uChessConstants.h"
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

// The node count of all search threads together.
using TOnGetNodesEvent = std::function<std::uint64_t()>;

// The limits of one search as "go" gives them, and that search's clock. Each limit setter also sets
// the search type, so the last limit on a "go" line decides what ends the search.
class TTimeControl
{
public:
  explicit TTimeControl(TOnGetNodesEvent AOnGetNodes = {});

  // Every limit back to 0; the search type and, unless asked, the move overhead survive.
  void Clear(bool AIncludeMoveOverhead);
  // The limits, not the clock or the node callback.
  void Copy(const TTimeControl& ATimeControl);

  // Restarts the clock and plans the time of a clock search.
  void StartSearch(std::uint8_t ASideToMove);
  // The check every 4096 nodes.
  bool ShouldExit(TSearchState AState) const;
  // The check after every completed iteration.
  bool ShouldExit(std::uint16_t ADepth, std::int32_t AScore, std::uint64_t ANodes, TSearchState ASearchState) const;

  // Milliseconds since StartSearch (or from the clock that a test put in).
  std::int64_t Elapsed() const;
  // Tests replace the clock to reach report times without waiting; not copied by Copy.
  void SetClock(std::function<std::int64_t()> AClock);

  const TOnGetNodesEvent& OnGetNodes() const { return fOnGetNodes; }
  void SetOnGetNodes(TOnGetNodesEvent AValue) { fOnGetNodes = std::move(AValue); }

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

  void SetWhiteTime(std::uint32_t AValue) { SetLimit(fWhiteTime, AValue, stAverageTime); }
  void SetWhiteIncrement(std::uint32_t AValue) { SetLimit(fWhiteIncrement, AValue, stAverageTime); }
  void SetBlackTime(std::uint32_t AValue) { SetLimit(fBlackTime, AValue, stAverageTime); }
  void SetBlackIncrement(std::uint32_t AValue) { SetLimit(fBlackIncrement, AValue, stAverageTime); }
  void SetMovesToGo(std::uint16_t AValue) { SetLimit(fMovesToGo, AValue, stAverageTime); }
  void SetMoveTime(std::uint32_t AValue) { SetLimit(fMoveTime, AValue, stExactTime); }
  void SetDepth(std::uint16_t AValue) { SetLimit(fDepth, AValue, stDepth); }
  void SetNodes(std::uint64_t AValue) { SetLimit(fNodes, AValue, stNodes); }
  void SetMate(std::uint8_t AValue) { SetLimit(fMate, AValue, stMate); }

  std::int64_t PanicTime() const { return fPanicTime; }
  std::int64_t TargetTime() const { return fTargetTime; }
  std::int64_t LastUpdate() const { return fLastUpdate; }
  void SetLastUpdate(std::int64_t AValue) { fLastUpdate = AValue; }
  const platform::TStopwatch& Stopwatch() const { return fStopWatch; }

private:
  // Every limit also names the kind of search it sets.
  template <typename T>
  void SetLimit(T& AField, T AValue, TSearchType AType)
  {
    AField = AValue;
    fSearchType = AType;
  }

  platform::TStopwatch fStopWatch;
  std::uint32_t fBlackIncrement = 0;
  std::uint32_t fMoveTime = 0;
  TSearchType fSearchType = stAverageTime;
  std::uint32_t fWhiteIncrement = 0;
  std::uint32_t fBlackTime = 0;
  std::uint16_t fDepth = 0;
  TOnGetNodesEvent fOnGetNodes;
  std::uint64_t fNodes = 0;
  std::uint8_t fMate = 0;
  std::uint16_t fMovesToGo = 0;
  std::uint32_t fWhiteTime = 0;
  std::int64_t fPanicTime = 0;
  std::int64_t fTargetTime = 0;
  std::uint32_t fMoveOverhead = 10;
  std::int64_t fLastUpdate = 0;
  std::function<std::int64_t()> fClock;
  // The stopwatch reads 0 until StartSearch: the helpers' copies are never started.
  bool fStarted = false;

  // A fixed time per move, less the overhead, so the answer arrives within the move time.
  std::int64_t ExactTimeLimit() const;
};
