#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search/uChessThreadManager.h"
#include "tests/book/BookTestFiles.h"
#include "tests/search/SearchTestHelpers.h"

// The pool checks the search moves once, on the game board; the root takes what it passes as it is.
TEST(ThreadPool, SearchMovesAreFilteredToDistinctLegalMoves)
{
  TTempFolder books;
  TLineLog log;
  TThreadPool pool(log.Sink(), books.Path());
  pool.TimeControl().SetDepth(3);
  const std::uint16_t e4 = FindMove(pool.Board(), "e2e4");
  const std::uint16_t d4 = FindMove(pool.Board(), "d2d4");
  TChessBoard black(false);
  ASSERT_TRUE(black.SetFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"));
  const std::uint16_t e5 = FindMove(black, "e7e5");

  // Runs one search of the given search moves and gives its root list.
  auto search = [&](const TSearchMoveList& AMoves) {
    log.Clear();
    pool.SetSearchMoveList(AMoves.size());
    std::copy(AMoves.begin(), AMoves.end(), pool.SearchMoveList().begin());
    pool.StartThinking(false);
    EXPECT_TRUE(log.WaitFor("bestmove "));
    pool.WaitForIdle();
    std::vector<std::uint16_t> root;
    for (const TChessPV& e : pool.MasterThread().Moves())
      root.push_back(e.Move());
    std::sort(root.begin(), root.end());
    return root;
  };

  std::vector<std::uint16_t> expected = {e4, d4};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(search({e4, 0, e5, d4, e4, 1, 60000}), expected);
  const std::vector<std::string> lines = log.Lines();
  const std::string& best = lines.back();
  EXPECT_TRUE(best == "bestmove e2e4" || best.starts_with("bestmove e2e4 ponder ") || best == "bestmove d2d4" ||
              best.starts_with("bestmove d2d4 ponder "))
      << best;

  // Nothing legal left: every legal move is searched, and the controller is told.
  EXPECT_EQ(search({e5, 0}).size(), 20u);
  EXPECT_EQ(log.Count("info string No legal move among the search moves"), 1);
  EXPECT_EQ(search({}).size(), 20u);
  EXPECT_EQ(log.Count("info string"), 0);
}
