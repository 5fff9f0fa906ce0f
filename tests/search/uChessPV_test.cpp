#include <gtest/gtest.h>

#include <memory>

#include "search/uChessPV.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

struct TRootLine
{
  // Plays nothing: the record only carries the line's move numbers as the search leaves them.
  void Set(std::initializer_list<std::uint16_t> moves)
  {
    std::uint8_t i = 0;
    for (const std::uint16_t m : moves)
      root->pv[i++] = m;
    root->pvLength = i;
  }

  TChessBoard board{false};
  TChessHistory history;
  std::unique_ptr<TChessPlyData> root = std::make_unique<TChessPlyData>(0, &board, &history, false);
};

// Restores the standard castling texts whatever a test left.
struct TCastlingTexts : ::testing::Test
{
  ~TCastlingTexts() override { SetCastlingUCIStrings(false); }
};

} // namespace

TEST(ChessPV, LineTextPonderMoveAndBestMove)
{
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN(Start));
  const std::uint16_t e4 = FindMove(b, "e2e4");
  ASSERT_TRUE(PlayMoves(b, "e2e4"));
  const std::uint16_t e5 = FindMove(b, "e7e5");
  ASSERT_TRUE(PlayMoves(b, "e7e5"));
  const std::uint16_t nf3 = FindMove(b, "g1f3");

  TChessPV entry(e4, &b, nullptr);
  EXPECT_EQ(entry.MoveStr(), "e2e4");
  EXPECT_EQ(entry.Score(), 0);
  EXPECT_EQ(entry.Depth(), 0);
  TRootLine line;
  // Entry 0 of the record is not read: the entry's own move leads.
  line.Set({0, e5, nf3});
  entry.StorePV(*line.root);
  EXPECT_EQ(entry.PV(), "e2e4 e7e5 g1f3");
  EXPECT_EQ(entry.PonderMove(), e5);
  EXPECT_EQ(entry.BestMoveStr(), "bestmove e2e4 ponder e7e5");
  EXPECT_EQ(entry.FailHighPV(), "e2e4");

  for (const std::uint8_t length : {1, 0})
  {
    line.root->pvLength = length;
    entry.StorePV(*line.root);
    EXPECT_EQ(entry.PV(), "e2e4");
    EXPECT_EQ(entry.PonderMove(), 0);
    EXPECT_EQ(entry.BestMoveStr(), "bestmove e2e4");
  }
}

TEST_F(TCastlingTexts, CastlingIsWrittenInTheSearchsForm)
{
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  const std::uint16_t a3 = FindMove(b, "a1a3");
  TRootLine line;
  line.Set({a3, BlackCastleKingsideMove, WhiteCastleQueensideMove});
  TChessPV entry(WhiteCastleKingsideMove, &b, nullptr);
  TChessPV rook(a3, &b, nullptr);

  SetCastlingUCIStrings(false);
  rook.StorePV(*line.root);
  EXPECT_EQ(rook.PV(), "a1a3 e8g8 e1c1");
  EXPECT_EQ(rook.BestMoveStr(), "bestmove a1a3 ponder e8g8");
  EXPECT_EQ(entry.BestMoveStr(), "bestmove e1g1");

  SetCastlingUCIStrings(true);
  rook.StorePV(*line.root);
  EXPECT_EQ(rook.PV(), "a1a3 e8h8 e1a1");
  // The best move and ponder texts are read when the line is written, not when the line was stored.
  SetCastlingUCIStrings(false);
  rook.StorePV(*line.root);
  SetCastlingUCIStrings(true);
  EXPECT_EQ(rook.BestMoveStr(), "bestmove a1a3 ponder e8h8");
  EXPECT_EQ(entry.BestMoveStr(), "bestmove e1h1");
}
