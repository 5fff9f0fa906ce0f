#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "search/uChessTimeControls.h"

// What a search reports and where it looks, as the pool holds it at "go": one value, copied from the
// pool into every job and from the job into its thread.
struct TSearchSettings
{
  int pvCount = 1;
  // Castling is written as the king taking its own rook.
  bool Chess960 = false;
  bool ShowCurrentLine = false;
  bool ShowRefutations = false;
  // The moves after "searchmoves", checked by the pool (legal, distinct, not 0): the root takes them as
  // they are. Shared by every job of one search and by the pool; nobody changes it once the jobs exist.
  // Null when every legal move is searched.
  std::shared_ptr<const TSearchMoveList> SearchMoveList;
};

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
  const TSearchSettings& Settings() const { return fSettings; }
  void SetSettings(TSearchSettings AValue) { fSettings = std::move(AValue); }
  int pvCount() const { return fSettings.pvCount; }
  void SetpvCount(int AValue) { fSettings.pvCount = AValue; }
  bool Chess960() const { return fSettings.Chess960; }
  void SetChess960(bool AValue) { fSettings.Chess960 = AValue; }
  bool ShowRefutations() const { return fSettings.ShowRefutations; }
  void SetShowRefutations(bool AValue) { fSettings.ShowRefutations = AValue; }
  bool ShowCurrentLine() const { return fSettings.ShowCurrentLine; }
  void SetShowCurrentLine(bool AValue) { fSettings.ShowCurrentLine = AValue; }
  const std::shared_ptr<const TSearchMoveList>& SearchMoveList() const { return fSettings.SearchMoveList; }
  void SetSearchMoveList(std::shared_ptr<const TSearchMoveList> AValue)
  {
    fSettings.SearchMoveList = std::move(AValue);
  }

private:
  TChessBoard fBoard{false};
  TTimeControl fTimeControl;
  std::uint32_t fGeneration = 0;
  bool fPonder = false;
  TSearchSettings fSettings;
};
