#include "search/uChessPV.h"

TChessPV::TChessPV(std::uint16_t AMove, TChessBoard* ABoard, THashTable* AHash)
    : fMove(AMove), fHash(AHash), fBoard(ABoard), fMoveStr(MoveText(AMove))
{}

void TChessPV::StorePV(const TChessPlyData& APlyData)
{
  // Entry 0 is the root move itself; its own number is used rather than the record's copy.
  fPV = MoveText(fMove);
  for (int k = 1; k < APlyData.pvLength; ++k)
  {
    fPV += ' ';
    fPV += MoveText(APlyData.pv[k]);
  }
  fPonderMove = APlyData.pvLength >= 2 ? APlyData.pv[1] : 0;
}

std::string TChessPV::FailHighPV() const
{
  return std::string(MoveText(fMove));
}

std::string TChessPV::BestMoveStr() const
{
  std::string s = "bestmove ";
  s += MoveText(fMove);
  if (fPonderMove)
  {
    s += " ponder ";
    s += MoveText(fPonderMove);
  }
  return s;
}
