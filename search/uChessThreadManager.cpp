#include "search/uChessThreadManager.h"

#include <utility>

TThreadPool::TThreadPool(TOnSendCommand AOnSendCommand)
    : fBoard(std::make_unique<TChessBoard>(true)), fOnSendCommand(std::move(AOnSendCommand)),
      fOpeningBook(std::make_unique<TPolyglotOpeningBook>())
{}

TThreadPool::~TThreadPool()
{
  // Ends a search that may still run before the threads are asked to finish.
  DoStop();
}
