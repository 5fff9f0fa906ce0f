/*
 * Checks what a board reports about itself when it is new, copied, flipped, exported as FEN or
 * deliberately made inconsistent. Positions come from the constructor, from played moves or from
 * SetFEN; TChessBoardTestAccess writes pieces, sums and stage directly where a test needs a state
 * that play would not give. Integrity is both a tool, confirming that Flip keeps the derived
 * values in step, and the subject of the last test, which spoils one property at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/uChessBoard.h"
#include "platform/Clipboard.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

// Expected twice: from the hash a new start board carries and from CalculateHash, which works it
// out from the position.
constexpr std::uint64_t StartKey = 0x463B96181691FC9CULL;

TEST(BoardState, NewBoards)
{
  TChessBoard empty(false);
  EXPECT_EQ(empty.GetFEN(), "8/8/8/8/8/8/8/8 w - - 0");
  EXPECT_EQ(empty.Hash(), 0u);
  EXPECT_EQ(empty.DrawStackCount(), 0);
  EXPECT_TRUE(empty.CastlingSetup() == (TChessCastlingSetup{0, 0, 0}));
  // Chess960() is also true for the all-zero setup of an empty board, so that answer alone does
  // not show that a Chess960 position was loaded.
  EXPECT_TRUE(empty.CastlingSetup().Chess960());

  TChessBoard start(true);
  EXPECT_EQ(start.GetFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0");
  EXPECT_EQ(start.Hash(), StartKey);
  EXPECT_EQ(start.Castling(), 15);
  EXPECT_TRUE(start.CastlingSetup() == StandardCastlingSetup);
  EXPECT_EQ(start.GameStage(), 24);
  EXPECT_EQ(start.MiddleGameValue(), 0);
  EXPECT_EQ(start.EndgameValue(), 0);
  EXPECT_EQ(start.Evaluation(), 0);
  EXPECT_TRUE(start.Integrity());
}

TEST(BoardState, TaperedEvaluation)
{
  TChessBoard b(true);
  ASSERT_TRUE(PlayMoves(b, "e2e4"));
  EXPECT_EQ(b.MiddleGameValue(), 32);
  EXPECT_EQ(b.EndgameValue(), -20);
  EXPECT_EQ(b.GameStage(), 24);
  // The sums are from White's side, the evaluation from that of the side to move. At stage 24 only
  // the middle game sum counts, so 32 becomes -32 with Black to move.
  EXPECT_EQ(b.Evaluation(), -32);

  // Stage above 24 counts as 24; the division truncates toward zero.
  TChessBoard t(false);
  TChessBoardTestAccess::SetSums(t, 240, 480);
  TChessBoardTestAccess::SetStage(t, 40);
  EXPECT_EQ(t.Evaluation(), 240);
  TChessBoardTestAccess::SetSums(t, -1, 0);
  TChessBoardTestAccess::SetStage(t, 1);
  // -1 spread over 24 parts is a small negative fraction, which truncation turns into 0; rounding
  // down would give -1.
  EXPECT_EQ(t.Evaluation(), 0);
}

TEST(BoardState, CopyTakesPositionAndRecord)
{
  TChessBoard a(true);
  // Ten plies with both sides castled, so rights, piece placement and draw record all differ from
  // those of the empty board that receives the copy.
  ASSERT_TRUE(PlayMoves(a, "g1f3 g8f6 b1c3 b8c6 e2e4 e7e5 f1b5 f8b4 e1g1 e8g8"));
  TChessBoard b(false);
  b.Copy(a);
  EXPECT_TRUE(TChessBoardTestAccess::SameState(a, b));
  EXPECT_EQ(b.DrawStackCount(), 10);
  EXPECT_EQ(b.DrawStackKey(0), a.Hash());
  EXPECT_EQ(b.GetFEN(), a.GetFEN());
}

TEST(BoardState, FlipMirrorsAndSwapsColours)
{
  TChessBoard b(true);
  b.Flip();
  EXPECT_EQ(b.GetFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0");
  // The start position mirrors onto itself, so this key differs from StartKey only by the part for
  // the side to move.
  EXPECT_EQ(b.Hash(), 0xBEEDB0B2B9B67995ULL);
  EXPECT_EQ(b.Evaluation(), 0);
  EXPECT_TRUE(b.Integrity());

  // En passant e3 with black to move becomes e6 with white to move; two flips give everything back.
  TChessBoard e(false);
  ASSERT_TRUE(e.SetFEN("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1")) << "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1";
  ASSERT_EQ(e.EP_Square(), Sq("e3"));
  TChessBoard original(false);
  original.Copy(e);
  e.Flip();
  // The rank is mirrored and the file kept: square 20 becomes 44.
  EXPECT_EQ(e.EP_Square(), Sq("e6"));
  EXPECT_EQ(e.SideToMove(), White);
  EXPECT_TRUE(e.Integrity());
  e.Flip();
  EXPECT_TRUE(TChessBoardTestAccess::SameState(e, original));

  // The check set has to be mirrored with the pieces: the rook on a1, bit 0, becomes a rook on a8,
  // bit 56, and Integrity would notice a set left behind.
  TChessBoard c(false);
  ASSERT_TRUE(c.SetFEN("4k3/8/8/8/8/8/8/r3K3 w - - 0 1")) << "4k3/8/8/8/8/8/8/r3K3 w - - 0 1";
  ASSERT_NE(c.InCheck(), 0u);
  const std::uint64_t key = c.Hash(), check = c.InCheck();
  c.Flip();
  EXPECT_TRUE(c.Integrity());
  c.Flip();
  EXPECT_EQ(c.Hash(), key);
  EXPECT_EQ(c.InCheck(), check);
}

TEST(BoardState, CopyFENGoesToTheClipboard)
{
  std::string got;
  // The sink keeps a reference to the local string, so it has to be removed before the test
  // returns. The check in between is an EXPECT, which does not leave the function and skip the
  // removal.
  platform::SetClipboardSinkForTesting([&](std::string_view t) { got = std::string(t); });
  TChessBoard b(true);
  b.CopyFEN();
  EXPECT_EQ(got, b.GetFEN());
  platform::SetClipboardSinkForTesting({});
}

TEST(Integrity, RecomputationsAndTheTenTests)
{
  TChessBoard b(true);
  EXPECT_EQ(b.CalculateHash(), StartKey);
  EXPECT_EQ(b.CalculateGameStage(), 24);
  EXPECT_EQ(b.FullEvaluation(), b.Evaluation());

  struct Stage
  {
    const char* fen;
    int stage;
  };
  // A queen counts 4 and kings count nothing.
  const Stage stages[] = {{"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 4}, {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0}};
  for (const Stage& s : stages)
  {
    ASSERT_TRUE(b.SetFEN(s.fen)) << s.fen;
    EXPECT_EQ(b.CalculateGameStage(), s.stage) << s.fen;
  }

  // One extra queen a side: the incremental stage is 32, the recomputed one capped at 24; both
  // evaluations cap, so the board is sound.
  ASSERT_TRUE(b.SetFEN("rnbqkbnr/pppppppp/3q4/8/8/3Q4/PPPPPPPP/RNBQKBNR w KQkq - 0 1"))
      << "rnbqkbnr/pppppppp/3q4/8/8/3Q4/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  EXPECT_EQ(b.GameStage(), 32);
  EXPECT_EQ(b.CalculateGameStage(), 24);
  EXPECT_TRUE(b.Integrity());

  // Changes a single bit of the stored hash and nothing on the board, so the hash comparison alone
  // must reject it.
  b.SetHash(b.Hash() ^ 1);
  EXPECT_FALSE(b.Integrity());

  // A right whose rook is missing.
  ASSERT_TRUE(b.SetFEN("4k3/8/8/8/8/8/8/4K3 w K - 0 1")) << "4k3/8/8/8/8/8/8/4K3 w K - 0 1";
  // SetFEN accepts the right and stores it as bit 1 although h1 is empty; it takes Integrity to
  // reject the position.
  EXPECT_EQ(b.Castling(), 1);
  EXPECT_FALSE(b.Integrity());

  // Boards built square by square are judged as they stand.
  TChessBoard noBlackKing(false);
  TChessBoardTestAccess::Put(noBlackKing, WhiteKing, static_cast<std::uint8_t>(Sq("e1")));
  // Set after the last piece is placed, so that the missing king decides the result and not an
  // outdated hash.
  noBlackKing.SetHash(noBlackKing.CalculateHash());
  EXPECT_FALSE(noBlackKing.Integrity());
  TChessBoard twoWhiteKings(false);
  TChessBoardTestAccess::Put(twoWhiteKings, WhiteKing, static_cast<std::uint8_t>(Sq("e1")));
  TChessBoardTestAccess::Put(twoWhiteKings, WhiteKing, static_cast<std::uint8_t>(Sq("a1")));
  TChessBoardTestAccess::Put(twoWhiteKings, BlackKing, static_cast<std::uint8_t>(Sq("e8")));
  twoWhiteKings.SetHash(twoWhiteKings.CalculateHash());
  EXPECT_EQ(twoWhiteKings.WhiteKingSquare(), Sq("a1"));
  // A second white king is no reason for rejection.
  EXPECT_TRUE(twoWhiteKings.Integrity());
  // The wrong check set.
  twoWhiteKings.SetInCheck(1);
  EXPECT_FALSE(twoWhiteKings.Integrity());
}

} // namespace
