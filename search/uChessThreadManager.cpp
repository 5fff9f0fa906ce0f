#include "search/uChessThreadManager.h"

#include <algorithm>
#include <utility>

#include "board/uChessMoveList.h"
#include "platform/Processors.h"
#include "search/uSearchJob.h"

TThreadPool::TThreadPool(TOnSendCommand AOnSendCommand, const std::string& ABookFolder)
    : fBoard(std::make_unique<TChessBoard>(true)), fTimeControl([this] { return GetNodes(); }),
      fHashTable(std::make_unique<THashTable>(4)), fOnSendCommand(std::move(AOnSendCommand)),
      fOpeningBook(std::make_unique<TPolyglotOpeningBook>(ABookFolder)),
      fSearchMoveList(std::make_shared<TSearchMoveList>())
{
  SetCount(1);
}

TThreadPool::~TThreadPool()
{
  // Ends a search that may still run (pondering and infinite ones too) and waits until every queued job
  // is let go: a job not yet taken is still answered with its "bestmove" before the threads end.
  WaitForIdle();
  fShared.RaiseGeneration();
  for (auto& thread : fThreadList)
    thread->Terminate();
  fShared.Wake();
  while (!fThreadList.empty())
    fThreadList.pop_back();
}

void TThreadPool::SetCount(int AValue)
{
  const int n = std::clamp(AValue, 1, std::max(1, platform::LogicalProcessorCount()));
  WaitForIdle();
  while (static_cast<int>(fThreadList.size()) > n)
  {
    fThreadList.back()->Terminate();
    fShared.Wake();
    fThreadList.pop_back();
  }
  while (static_cast<int>(fThreadList.size()) < n)
  {
    const bool master = fThreadList.empty();
    auto thread = std::make_unique<TChessSearch>(&fShared, fHashTable.get(), master);
    if (master)
    {
      // Set before the thread runs, so it never reads a callback while it is being written.
      thread->SetOnSendCommand(fOnSendCommand);
      thread->SetOnDoStop([this] { DoStop(); });
      thread->SetOnGetNodes([this] { return GetNodes(); });
    }
    thread->Start();
    fThreadList.push_back(std::move(thread));
  }
}

void TThreadPool::SetpvCount(int AValue)
{
  fSettings.pvCount = std::clamp(AValue, 1, 255);
}

void TThreadPool::SetSearchMoveList(std::size_t ASize)
{
  fSearchMoveList = std::make_shared<TSearchMoveList>(ASize, 0);
}

void TThreadPool::DoStop()
{
  fShared.RaiseGeneration();
}

void TThreadPool::DoPonderHit()
{
  // A "ponderhit" with no pondering search must not turn a later search's threads into searching ones.
  if (!fPonderJobs || fShared.Outstanding.load(std::memory_order_acquire) == 0)
    return;
  // Stored first, so a thread that takes its job only now still starts it as searching.
  fShared.PonderHitGeneration.store(Generation(), std::memory_order_seq_cst);
  for (auto& thread : fThreadList)
    thread->PonderHit();
  fShared.Wake();
}

std::uint64_t TThreadPool::GetNodes() const
{
  std::uint64_t nodes = 0;
  for (const auto& thread : fThreadList)
    nodes += thread->AllNodes();
  return nodes;
}

void TThreadPool::ClearHistory()
{
  WaitForIdle();
  for (auto& thread : fThreadList)
  {
    thread->History().Clear();
    thread->History().Randomize();
  }
}

void TThreadPool::WaitForIdle()
{
  int outstanding = fShared.Outstanding.load(std::memory_order_acquire);
  if (outstanding == 0)
    return;
  DoStop();
  while (outstanding != 0)
  {
    fShared.Outstanding.wait(outstanding, std::memory_order_acquire);
    outstanding = fShared.Outstanding.load(std::memory_order_acquire);
  }
}

bool TThreadPool::Idle() const
{
  if (fShared.Outstanding.load(std::memory_order_acquire) != 0)
    return false;
  return std::all_of(fThreadList.begin(), fThreadList.end(),
                     [](const auto& thread) { return thread->SearchState() == ssIdle; });
}

std::shared_ptr<const TSearchMoveList> TThreadPool::LegalSearchMoves() const
{
  if (fSearchMoveList->empty())
    return nullptr;
  // The root list takes its moves as they come: a word that named no legal move must not reach it.
  auto legal = std::make_shared<TSearchMoveList>();
  for (std::uint16_t move : *fSearchMoveList)
    if (move != 0 && legal->size() < TMoveList::Capacity && fBoard->IsMoveLegal(move) &&
        std::find(legal->begin(), legal->end(), move) == legal->end())
      legal->push_back(move);
  if (legal->empty())
  {
    fOnSendCommand("info string No legal move among the search moves, searching every move");
    return nullptr;
  }
  return legal;
}

bool TThreadPool::AnswerFromBook(const TSearchMoveList* ASearchMoves)
{
  // A book written for another position (a key collision) or a damaged entry must not reach the
  // controller as an illegal move; the book leaves such entries out of its draw. 0 when not playable.
  const auto playable = [this, ASearchMoves](const std::string& AText) -> std::uint16_t {
    const std::uint16_t move = fBoard->GetMove(AText);
    if (move == 0 || !fBoard->IsMoveLegal(move))
      return 0;
    if (ASearchMoves && std::find(ASearchMoves->begin(), ASearchMoves->end(), move) == ASearchMoves->end())
      return 0;
    return move;
  };
  const std::string text =
      fOpeningBook->GetBookMove(fBoard->Hash(), [&playable](const std::string& AText) { return playable(AText) != 0; });
  const std::uint16_t move = text.empty() ? 0 : playable(text);
  if (move == 0)
    return false;
  // The book writes castling as the king taking its rook; outside Chess960 the controller expects the
  // king's two-square move.
  std::string line = "bestmove ";
  line += MoveText(move, Chess960());
  fOnSendCommand(line);
  return true;
}

void TThreadPool::StartThinking(bool IsPondering)
{
  WaitForIdle();
  TSearchSettings settings = fSettings;
  settings.Chess960 = Chess960();
  settings.SearchMoveList = LegalSearchMoves();

  if (!IsPondering && fOwnBook && fTimeControl.SearchType() != stInfinity &&
      AnswerFromBook(settings.SearchMoveList.get()))
    return;

  const std::uint32_t generation = fShared.RaiseGeneration();
  fHashTable->NewSearch();
  for (auto& thread : fThreadList)
    thread->ResetNodes();
  // No search thread reads a move text now: none has a job.
  SetCastlingUCIStrings(settings.Chess960);
  fPonderJobs = IsPondering;

  for (std::size_t i = fThreadList.size(); i-- > 0;)
  {
    auto* job = new TSearchJob([this] { return GetNodes(); });
    job->Board().Copy(*fBoard);
    job->TimeControl().Copy(fTimeControl);
    job->SetPonder(IsPondering);
    job->SetGeneration(generation);
    job->SetSettings(settings);
    // Counted before it becomes visible, so the thread's JobDone can never come first.
    fShared.Outstanding.fetch_add(1, std::memory_order_acq_rel);
    fThreadList[i]->JobQueue().Enqueue(job);
  }
  fShared.Wake();
}
