#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "book/uPolyglotOpeningBook.h"
#include "search/uChessTimeControls.h"

using TOnSendCommand = std::function<void(std::string_view)>;

// The front end's one entry into the engine's state: the game position, the limits of the next search,
// the opening book and the search settings. Used by the protocol thread only, except the generation.
class TThreadPool
{
public:
  explicit TThreadPool(TOnSendCommand AOnSendCommand);
  ~TThreadPool();
  TThreadPool(const TThreadPool&) = delete;
  TThreadPool& operator=(const TThreadPool&) = delete;

  TChessBoard& Board() { return *fBoard; }
  TTimeControl& TimeControl() { return fTimeControl; }
  TPolyglotOpeningBook& OpeningBook() { return *fOpeningBook; }

  // Raising the generation ends every search that was started under the old value.
  void DoStop() { fGeneration.fetch_add(1, std::memory_order_acq_rel); }
  void DoPonderHit() {}
  std::uint32_t Generation() const { return fGeneration.load(std::memory_order_acquire); }

  bool Chess960() const { return fChess960; }
  void SetChess960(bool AValue) { fChess960 = AValue; }
  bool OwnBook() const { return fOwnBook; }
  void SetOwnBook(bool AValue) { fOwnBook = AValue; }
  int pvCount() const { return fPVCount; }
  bool ShowCurrentLine() const { return fShowCurrentLine; }
  void SetShowCurrentLine(bool AValue) { fShowCurrentLine = AValue; }
  bool ShowRefutations() const { return fShowRefutations; }
  void SetShowRefutations(bool AValue) { fShowRefutations = AValue; }

  TSearchMoveList& SearchMoveList() { return fSearchMoveList; }
  void SetSearchMoveList(std::size_t ASize) { fSearchMoveList.assign(ASize, 0); }

private:
  std::unique_ptr<TChessBoard> fBoard;
  TTimeControl fTimeControl;
  // Written by the protocol thread (start, stop) and the master search thread (its own limits); read by
  // every search thread to notice that its search is over.
  std::atomic<std::uint32_t> fGeneration{0};
  TOnSendCommand fOnSendCommand;
  bool fOwnBook = false;
  std::unique_ptr<TPolyglotOpeningBook> fOpeningBook;
  int fPVCount = 1;
  bool fChess960 = false;
  bool fShowCurrentLine = false;
  bool fShowRefutations = false;
  TSearchMoveList fSearchMoveList;
};
