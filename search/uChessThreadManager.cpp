#include "search/uChessThreadManager.h"

#include <utility>

TThreadPool::TThreadPool(TOnSendCommand AOnSendCommand)
    : fBoard(std::make_unique<TChessBoard>(true)), fTimeControl([this] { return GetNodes(); }),
      fHashTable(std::make_unique<THashTable>(4)), fOnSendCommand(std::move(AOnSendCommand)),
      fOpeningBook(std::make_unique<TPolyglotOpeningBook>()), fSearchMoveList(std::make_shared<TSearchMoveList>())
{}

TThreadPool::~TThreadPool()
{
  // Ends a search that may still run before the threads are asked to finish.
  DoStop();
}

void TThreadPool::DoStop()
{
  fShared.RaiseGeneration();
}

void TThreadPool::DoPonderHit()
{}

std::uint64_t TThreadPool::GetNodes() const
{
  std::uint64_t nodes = 0;
  for (const auto& thread : fThreadList)
    nodes += thread->AllNodes();
  return nodes;
}

void TThreadPool::SetSearchMoveList(std::size_t ASize)
{
  fSearchMoveList = std::make_shared<TSearchMoveList>(ASize, 0);
}
