/*
 * Builds a search job and refills one from another, which keeps its own node callback and search
 * moves.
 */
#include "search/uSearchJob.h"

TSearchJob::TSearchJob(TOnGetNodesEvent AOnGetNodes) : fTimeControl(std::move(AOnGetNodes))
{}

void TSearchJob::Copy(const TSearchJob& ASearchJob)
{
  fBoard.Copy(ASearchJob.fBoard);
  fTimeControl.Copy(ASearchJob.fTimeControl);
  fGeneration = ASearchJob.fGeneration;
  fPonder = ASearchJob.fPonder;
  // The search moves stay this job's own.
  std::shared_ptr<const TSearchMoveList> moves = std::move(fSettings.SearchMoveList);
  // Overwrites the list pointer too, hence the move out before and back after.
  fSettings = ASearchJob.fSettings;
  fSettings.SearchMoveList = std::move(moves);
}
