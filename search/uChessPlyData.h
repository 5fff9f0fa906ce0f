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

private:
  // Captures and promotions, or in check every evasion with the quiet ones split off, valued by mvvLVA.
  void GenerateCaptureStage();
  void ValueQuietMoves();
  std::uint16_t PickQuiet();
};

inline void TChessPlyData::GenerateCaptureStage()
{
  if (Board->InCheck())
  {
    Board->GenerateEvadeCheck(goodCaptureMoveList);
    quietMoveList.GetQuiet(goodCaptureMoveList);
  }
  else
    Board->GenerateCaptures(goodCaptureMoveList);
  for (int i = 0; i < goodCaptureMoveList.Count; ++i)
    goodCaptureMoveList.Value[i] = MoveTable[goodCaptureMoveList.Move[i]].mvvLVA;
}

inline void TChessPlyData::ValueQuietMoves()
{
  for (int i = 0; i < quietMoveList.Count; ++i)
  {
    const TMoveRecord& r = MoveTable[quietMoveList.Move[i]];
    // The low 32 bits as a signed number, as the history's own MoveScore reads them.
    quietMoveList.Value[i] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(History->History[r.Piece][r.ToSquare]));
  }
}

inline std::uint16_t TChessPlyData::PickQuiet()
{
  while (quietMoveList.Count)
  {
    const std::uint16_t m = quietMoveList.GetBestMove();
    if (m != HashMove)
      return m;
  }
  return 0;
}

inline std::uint16_t TChessPlyData::GetNextMove()
{
  // A stage that is done falls through to the next one within the same call.
  switch (GenerateMoveState)
  {
    case gmsInitializeAlphaBeta:
      GenerateMoveState = gmsHashMove;
      if (HashMove && Board->IsMoveLegal(HashMove))
        return HashMove;
      [[fallthrough]];
    case gmsHashMove:
      GenerateCaptureStage();
      GenerateMoveState = gmsGoodCaptures;
      [[fallthrough]];
    case gmsGoodCaptures:
      while (goodCaptureMoveList.Count)
      {
        const std::uint16_t m = goodCaptureMoveList.GetBestMove();
        if (m != HashMove)
          return m;
      }
      // In check the quiet list already holds the quiet evasions.
      if (!Board->InCheck())
        Board->GenerateQuietMoves(quietMoveList);
      ValueQuietMoves();
      GenerateMoveState = gmsQuietMoves;
      [[fallthrough]];
    case gmsQuietMoves: return PickQuiet();
    case gmsInitializeQuiescent:
      HashMove = 0;
      GenerateCaptureStage();
      GenerateMoveState = gmsQuiescentGoodCaptures;
      [[fallthrough]];
    case gmsQuiescentGoodCaptures:
      if (goodCaptureMoveList.Count)
        return goodCaptureMoveList.GetBestMove();
      if (!Board->InCheck())
        return 0;
      ValueQuietMoves();
      GenerateMoveState = gmsQuietMoves;
      return PickQuiet();
    case gmsNone:
    case gmsBadCaptures: break;
  }
  return 0;
}

inline void TChessPlyData::UpdatePV()
{
  pv[ply] = MovePlayed;
  if (Next)
  {
    pvLength = Next->pvLength;
    for (int i = ply + 1; i < pvLength; ++i)
      pv[i] = Next->pv[i];
  }
  else
    pvLength = ply;
}
