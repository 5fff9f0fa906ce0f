#include "search/uChessTimeControls.h"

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
