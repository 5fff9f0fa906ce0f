/*
 * Checks that a new search job starts empty, that Copy carries over its board, limits and flags
 * but not its search moves, and that the sleep call reports whether it had a positive time to
 * wait.
 */
#include <gtest/gtest.h>

#include <memory>

#include "search/uHighResolutionSleep.h"
#include "search/uSearchJob.h"

TEST(SearchJob, NewJobHoldsNothing)
{
  TSearchJob job;
  EXPECT_EQ(job.pvCount(), 1);
  EXPECT_EQ(job.Generation(), 0u);
  EXPECT_FALSE(job.Ponder());
  EXPECT_FALSE(job.Chess960());
  EXPECT_FALSE(job.ShowCurrentLine());
  EXPECT_FALSE(job.ShowRefutations());
  EXPECT_EQ(job.SearchMoveList(), nullptr);
  // The union of both sides' pieces is 0 only when neither side has a piece, so one check covers
  // the whole board.
  EXPECT_EQ(job.Board().AllWhitePieces() | job.Board().AllBlackPieces(), 0u);
}

TEST(SearchJob, CopyTakesEverythingButTheSearchMoves)
{
  TSearchJob source;
  // A position with a castling right, unlike the empty board of a new job, so a Copy that left the
  // board out would fail the FEN comparison.
  ASSERT_TRUE(source.Board().SetFEN("4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
  source.TimeControl().SetDepth(7);
  source.SetGeneration(12);
  source.SetPonder(true);
  source.SetpvCount(3);
  source.SetChess960(true);
  source.SetShowCurrentLine(true);
  source.SetShowRefutations(true);
  source.SetSearchMoveList(std::make_shared<const TSearchMoveList>(TSearchMoveList{10, 11}));

  TSearchJob target;
  auto own = std::make_shared<const TSearchMoveList>(TSearchMoveList{99});
  target.SetSearchMoveList(own);
  target.Copy(source);
  EXPECT_EQ(target.Board().GetFEN(), source.Board().GetFEN());
  EXPECT_EQ(target.Board().Hash(), source.Board().Hash());
  EXPECT_EQ(target.TimeControl().SearchType(), stDepth);
  EXPECT_EQ(target.TimeControl().Depth(), 7);
  EXPECT_EQ(target.Generation(), 12u);
  EXPECT_TRUE(target.Ponder());
  EXPECT_EQ(target.pvCount(), 3);
  EXPECT_TRUE(target.Chess960());
  EXPECT_TRUE(target.ShowCurrentLine());
  EXPECT_TRUE(target.ShowRefutations());
  // This compares pointers, not contents: the target must still hold the very list it was given.
  EXPECT_EQ(target.SearchMoveList(), own);
}

TEST(HighResolutionSleep, WaitsForPositiveTimesOnly)
{
  EXPECT_TRUE(HighResolutionSleep(10000));
  EXPECT_TRUE(HighResolutionSleep(150));
  EXPECT_FALSE(HighResolutionSleep(0));
  EXPECT_FALSE(HighResolutionSleep(-5));
}
