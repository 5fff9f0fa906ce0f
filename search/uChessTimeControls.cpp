#include "search/uChessTimeControls.h"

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

void TTimeControl::SetWhiteTime(std::uint32_t AValue)
{
  fWhiteTime = AValue;
  fSearchType = stAverageTime;
}

void TTimeControl::SetWhiteIncrement(std::uint32_t AValue)
{
  fWhiteIncrement = AValue;
  fSearchType = stAverageTime;
}

void TTimeControl::SetBlackTime(std::uint32_t AValue)
{
  fBlackTime = AValue;
  fSearchType = stAverageTime;
}

void TTimeControl::SetBlackIncrement(std::uint32_t AValue)
{
  fBlackIncrement = AValue;
  fSearchType = stAverageTime;
}

void TTimeControl::SetMovesToGo(std::uint16_t AValue)
{
  fMovesToGo = AValue;
  fSearchType = stAverageTime;
}

void TTimeControl::SetMoveTime(std::uint32_t AValue)
{
  fMoveTime = AValue;
  fSearchType = stExactTime;
}

void TTimeControl::SetDepth(std::uint16_t AValue)
{
  fDepth = AValue;
  fSearchType = stDepth;
}

void TTimeControl::SetNodes(std::uint64_t AValue)
{
  fNodes = AValue;
  fSearchType = stNodes;
}

void TTimeControl::SetMate(std::uint8_t AValue)
{
  fMate = AValue;
  fSearchType = stMate;
}
