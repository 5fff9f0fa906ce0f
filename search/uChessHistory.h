#pragma once

#include <cstdint>

#include "board/uChessMoveList.h"

// Quiet-move ordering counters by moving piece and target square. One per search thread, written only
// by it during a search.
class TChessHistory
{
public:
  TChessHistory()
  {
    Clear();
    Randomize();
  }

  void Clear();
  // Zeroes the rows of the twelve real piece codes; rows 0, 7, 8 and 15 are left alone.
  void Randomize();
  // Halves the twelve piece rows toward zero; the shared castling counter [0][0] is kept.
  void Decay();
  void Update(std::uint8_t APiece, std::uint8_t AToSquare, int ADepth)
  {
    History[APiece][AToSquare] += static_cast<std::int64_t>(static_cast<std::int32_t>(ADepth * ADepth));
  }
  std::int32_t MoveScore(std::uint16_t AMoveIndex) const
  {
    const TMoveRecord& r = MoveTable[AMoveIndex];
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(History[r.Piece][r.ToSquare]));
  }

  std::int64_t History[16][64];
};
