/*
 * Sets up a ply record and checks its staged move picker against the board's full move generator.
 */
#include "search/uChessPlyData.h"

#include "platform/Random.h"

TChessPlyData::TChessPlyData(std::uint8_t AIndex, TChessBoard* ABoard, TChessHistory* AHistory, bool AMainThread)
    : ply(AIndex), Board(ABoard), History(AHistory)
{
  (void)AMainThread;
  for (std::int32_t& r : RandomScore)
    r = static_cast<std::int32_t>(platform::RandomBelow(1000));
}

bool TChessPlyData::IsMoveGenerationValid()
{
  Board->GenerateMoves(testMoveList);
  bool valid = true;
  while (const std::uint16_t m = GetNextMove())
  {
    const int i = testMoveList.IndexOf(m);
    if (i < 0)
    {
      valid = false;
      break;
    }
    // Each match is removed, so a repeated move fails the lookup and missed ones stay in the
    // count.
    testMoveList.Delete(i);
  }
  // Rewinds the picker: the next GetNextMove starts again from the hash move.
  GenerateMoveState = gmsInitializeAlphaBeta;
  return valid && testMoveList.Count == 0;
}
