#include "search/uSearchJob.h"

TSearchJob::TSearchJob(TOnGetNodesEvent AOnGetNodes) : fTimeControl(std::move(AOnGetNodes))
{}

void TSearchJob::Copy(const TSearchJob& ASearchJob)
{
  fBoard.Copy(ASearchJob.fBoard);
  fTimeControl.Copy(ASearchJob.fTimeControl);
  fGeneration = ASearchJob.fGeneration;
  fPonder = ASearchJob.fPonder;
  fPVCount = ASearchJob.fPVCount;
  fChess960 = ASearchJob.fChess960;
  fShowRefutations = ASearchJob.fShowRefutations;
  fShowCurrentLine = ASearchJob.fShowCurrentLine;
}
