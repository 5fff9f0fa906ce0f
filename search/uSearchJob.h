#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "search/uChessTimeControls.h"

// One search request for one search thread: its own copies of the position and the limits, and the
// search's settings. Made by the pool, handed over through the thread's queue, freed by that thread.
class TSearchJob
{
public:
  explicit TSearchJob(TOnGetNodesEvent AOnGetNodes = {});

  // Takes over another job's contents except its search moves.
  void Copy(const TSearchJob& ASearchJob);

  TChessBoard& Board() { return fBoard; }
  const TChessBoard& Board() const { return fBoard; }
  TTimeControl& TimeControl() { return fTimeControl; }
  const TTimeControl& TimeControl() const { return fTimeControl; }

  std::uint32_t Generation() const { return fGeneration; }
  void SetGeneration(std::uint32_t AValue) { fGeneration = AValue; }
  bool Ponder() const { return fPonder; }
  void SetPonder(bool AValue) { fPonder = AValue; }
  int pvCount() const { return fPVCount; }
  void SetpvCount(int AValue) { fPVCount = AValue; }
  bool Chess960() const { return fChess960; }
  void SetChess960(bool AValue) { fChess960 = AValue; }
  bool ShowRefutations() const { return fShowRefutations; }
  void SetShowRefutations(bool AValue) { fShowRefutations = AValue; }
  bool ShowCurrentLine() const { return fShowCurrentLine; }
  void SetShowCurrentLine(bool AValue) { fShowCurrentLine = AValue; }
  // Shared by every job of one search and by the pool; nobody changes it once the jobs exist. Empty
  // (or null) when every legal move is searched.
  const std::shared_ptr<const TSearchMoveList>& SearchMoveList() const { return fSearchMoveList; }
  void SetSearchMoveList(std::shared_ptr<const TSearchMoveList> AValue) { fSearchMoveList = std::move(AValue); }

private:
  TChessBoard fBoard{false};
  TTimeControl fTimeControl;
  std::uint32_t fGeneration = 0;
  bool fPonder = false;
  int fPVCount = 1;
  bool fChess960 = false;
  bool fShowRefutations = false;
  bool fShowCurrentLine = false;
  std::shared_ptr<const TSearchMoveList> fSearchMoveList;
};
