#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "book/uPolyglotOpeningBook.h"
#include "search/uChessHashTable.h"
#include "search/uChessSearch.h"
#include "search/uChessTimeControls.h"
#include "search/uSearchShared.h"

// The front end's one entry into the engine's state: the game position, the limits of the next search,
// the table, the book, the search threads and the search settings. Every call comes from the protocol
// thread, except DoStop (also the master's own limit) and GetNodes (the master's reports).
class TThreadPool
{
public:
  // ABookFolder: where the books are looked for; blank for the executable's folder.
  explicit TThreadPool(TOnSendCommand AOnSendCommand, const std::string& ABookFolder = "");
  // Ends a running search (pondering and infinite ones too) and joins every thread.
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  TChessBoard& Board() { return *fBoard; }
  TTimeControl& TimeControl() { return fTimeControl; }
  THashTable& HashTable() { return *fHashTable; }
  TPolyglotOpeningBook& OpeningBook() { return *fOpeningBook; }
  TChessSearch& MasterThread() { return *fThreadList.front(); }

  // Answers from the book when allowed, else queues one job per thread, the master's last. Stops and
  // waits out a search that still runs first.
  void StartThinking(bool IsPondering);
  void DoStop();
  void DoPonderHit();
  std::uint64_t GetNodes() const;
  void ClearHistory();

  // Blocks until every job of earlier searches is finished, stopping a search that still runs. Call
  // before changing anything that search threads read (position, table, threads, book, castling).
  void WaitForIdle();
  // No job outstanding and every thread idle.
  bool Idle() const;

  int Count() const { return static_cast<int>(fThreadList.size()); }
  void SetCount(int AValue);
  bool OwnBook() const { return fOwnBook; }
  void SetOwnBook(bool AValue) { fOwnBook = AValue; }
  int pvCount() const { return fSettings.pvCount; }
  void SetpvCount(int AValue);
  // The castling text form of the next search: on when the controller asked for Chess960, or when the
  // game position's own setup is one (set by "position"), so "startpos" in a Chess960 game keeps it.
  bool Chess960() const { return fChess960Option || fChess960; }
  // The position's part: "startpos" clears it, a Chess960 setup sets it.
  void SetChess960(bool AValue) { fChess960 = AValue; }
  // The UCI_Chess960 option.
  bool Chess960Option() const { return fChess960Option; }
  void SetChess960Option(bool AValue) { fChess960Option = AValue; }
  bool ShowCurrentLine() const { return fSettings.ShowCurrentLine; }
  void SetShowCurrentLine(bool AValue) { fSettings.ShowCurrentLine = AValue; }
  bool ShowRefutations() const { return fSettings.ShowRefutations; }
  void SetShowRefutations(bool AValue) { fSettings.ShowRefutations = AValue; }

  // The next search's moves; SetSearchMoveList gives a new array of ASize zeros (jobs of an earlier
  // search keep theirs).
  TSearchMoveList& SearchMoveList() { return *fSearchMoveList; }
  void SetSearchMoveList(std::size_t ASize);

  std::uint32_t Generation() const { return fShared.Generation.load(std::memory_order_acquire); }

private:
  // The legal moves of the search-move list, each once, in the given order: the one check they get.
  std::shared_ptr<const TSearchMoveList> LegalSearchMoves() const;
  bool AnswerFromBook(const TSearchMoveList* ASearchMoves);

  TSearchShared fShared;
  std::unique_ptr<TChessBoard> fBoard;
  TTimeControl fTimeControl;
  std::unique_ptr<THashTable> fHashTable;
  std::vector<std::unique_ptr<TChessSearch>> fThreadList;
  TOnSendCommand fOnSendCommand;
  bool fOwnBook = false;
  std::unique_ptr<TPolyglotOpeningBook> fOpeningBook;
  // The settings the next search takes; its Chess960 form and search moves are filled in at "go".
  TSearchSettings fSettings;
  bool fChess960 = false;
  bool fChess960Option = false;
  // Whether the jobs last queued ponder: only then does "ponderhit" act.
  bool fPonderJobs = false;
  std::shared_ptr<TSearchMoveList> fSearchMoveList;
};
