#include <gtest/gtest.h>

#include <string>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

TEST(RepetitionDraw, GameMovesSinceTheLastFEN)
{
  TChessBoard b(true);
  EXPECT_FALSE(b.IsRepetitionDraw());
  ASSERT_TRUE(PlayMoves(b, "g1f3 g8f6 f3g1 f6g8"));
  // Back at the start, but the start is not on the record and a clock of 4 compares nothing.
  EXPECT_EQ(b.MoveCount50(), 4);
  EXPECT_EQ(b.DrawStackCount(), 4);
  EXPECT_FALSE(b.IsRepetitionDraw());
  ASSERT_TRUE(PlayMoves(b, "g1f3"));
  EXPECT_EQ(b.MoveCount50(), 5);
  EXPECT_TRUE(b.IsRepetitionDraw());
}

TEST(RepetitionDraw, SearchLineBackToAGamePosition)
{
  struct Case
  {
    const char* game;
    const char* line;
    bool draw;
  };
  const Case cases[] = {
      // The game position has a clock of 1: the line back to it is found.
      {"e2e3 d7d6 g1f3", "e8d8 f3g1 d8e8 g1f3", true},
      // Its clock is 0: with a clock of 4 at the end nothing is compared.
      {"e2e3 d7d6", "g1f3 e8d8 f3g1 d8e8", false},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN("4k3/3p4/8/8/8/8/4P3/4K1N1 w - - 0 1")) << "4k3/3p4/8/8/8/8/4P3/4K1N1 w - - 0 1";
    ASSERT_TRUE(PlayMoves(b, c.game));
    TChessBoard search(false);
    search.Copy(b);
    const std::vector<std::string> line = Split(c.line);
    std::vector<TUnmakeMove> undo(line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
    {
      const std::uint16_t m = FindMove(search, line[i]);
      ASSERT_NE(m, 0) << line[i];
      search.MakeMove(m, undo[i]);
    }
    EXPECT_EQ(search.Hash(), b.Hash());
    EXPECT_EQ(search.IsRepetitionDraw(), c.draw) << c.game;
    for (std::size_t i = line.size(); i-- > 0;)
      search.UnMakeMove(undo[i]);
    EXPECT_TRUE(TChessBoardTestAccess::SameState(search, b));
  }
}

TEST(RepetitionDraw, FiftyMoveRule)
{
  struct Case
  {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 99 1", false},  {"4k3/8/8/8/8/8/8/4K1N1 w - - 100 1", true},
      {"4k3/8/8/8/8/8/8/r3K3 w - - 100 1", true},   // in check with an evasion
      {"4k3/8/8/8/8/8/r7/r3K3 w - - 100 1", false}, // checkmated
      {"k7/8/1QK5/8/8/8/8/8 b - - 120 1", true},    // stalemate counts as a draw
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    EXPECT_EQ(b.IsRepetitionDraw(), c.draw) << c.fen;
  }
}

// Thousands of game plies never write past the record; the newest keys stay and are read across the
// ring's wrap point.
TEST(RepetitionDraw, LongGamesKeepTheNewestKeys)
{
  TChessBoard b(true);
  for (int i = 0; i < 700; ++i)
    ASSERT_TRUE(PlayMoves(b, "g1f3 g8f6 f3g1 f6g8"));
  EXPECT_EQ(b.DrawStackCount(), TChessBoard::DrawStackSize);
  EXPECT_EQ(b.MoveCount50(), 255);
  EXPECT_EQ(b.DrawStackKey(0), b.Hash());
  EXPECT_TRUE(b.IsRepetitionDraw());

  ASSERT_TRUE(PlayMoves(b, "e2e4"));
  EXPECT_EQ(b.MoveCount50(), 0);
  ASSERT_TRUE(PlayMoves(b, "g8f6 g1f3 f6g8 f3g1"));
  EXPECT_FALSE(b.IsRepetitionDraw());
  ASSERT_TRUE(PlayMoves(b, "g8f6"));
  EXPECT_TRUE(b.IsRepetitionDraw());

  TChessBoard copy(false);
  copy.Copy(b);
  EXPECT_TRUE(copy.IsRepetitionDraw());
  EXPECT_TRUE(TChessBoardTestAccess::SameState(copy, b));

  // A search line on top of the full record makes and unmakes without losing the current key.
  TUnmakeMove undo[2];
  copy.MakeMove(FindMove(copy, "g1f3"), undo[0]);
  copy.MakeMove(FindMove(copy, "f6g8"), undo[1]);
  copy.UnMakeMove(undo[1]);
  copy.UnMakeMove(undo[0]);
  EXPECT_EQ(copy.DrawStackKey(0), b.Hash());
  EXPECT_TRUE(copy.IsRepetitionDraw());
}

} // namespace
