#pragma once

#include <cstdint>

#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "board/uChessMoveList.h"
#include "search/uChessHistory.h"

enum TGenerateMoveState : std::uint8_t
{
  gmsNone,
  gmsInitializeAlphaBeta,
  gmsHashMove,
  gmsInitializeQuiescent,
  gmsGoodCaptures,
  gmsQuietMoves,
  gmsBadCaptures,
  gmsQuiescentGoodCaptures
};

// The working record of one ply of one search thread: its move lists, undo record, hash move, staged
// move picker and slice of the triangular principal variation. 256 per thread, chained by Next.
class TChessPlyData
{
public:
  TChessPlyData(std::uint8_t AIndex, TChessBoard* ABoard, TChessHistory* AHistory, bool AMainThread);

  // The next move to search from this node, 0 when there is none. Every move returned is legal.
  std::uint16_t GetNextMove();
  void UpdatePV();
  bool IsMoveGenerationValid();

  std::uint8_t ply;
  TMoveList goodCaptureMoveList;
  TMoveList badCaptureMoveList;
  TMoveList testMoveList;
  TMoveList quietMoveList;
  TUnmakeMove UnmakeMove;
  std::uint16_t MovePlayed = 0;
  std::uint16_t HashMove = 0;
  std::uint8_t pvLength = 0;
  std::uint16_t pv[256] = {};
  std::int32_t RandomScore[256];
  bool MainThread = false;
  TChessBoard* Board;
  TChessHistory* History;
  TGenerateMoveState GenerateMoveState = gmsNone;
  TChessPlyData* Next = nullptr;
};
