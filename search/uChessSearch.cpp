#include "search/uChessSearch.h"

TChessSearch::~TChessSearch()
{
  Terminate();
  WaitFor();
}

void TChessSearch::Execute() {}
