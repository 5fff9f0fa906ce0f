/*
 * Plays moves on real boards and compares the state that MakeMove keeps up step by step with fixed
 * expectations and with a fresh recomputation by Integrity. Most tests set a position by FEN, look
 * the move up by its text, make it, then check hash, FEN, check set, clock or stage. Where undo is
 * tested, a copy taken beforehand is the yardstick, and UnMakeMove must get the same TUnmakeMove
 * that MakeMove filled. MakeGameMove serves the tests that never take the move back.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

// Published Polyglot keys after move sequences from the start position.
TEST(MakeMove, PolyglotKeysAfterMoves)
{
  struct Case
  {
    const char* moves;
    std::uint64_t key;
    // Expected en passant square, 0 for none. It is set only when an enemy pawn stands ready to
    // capture: e2e4 from the start gives 0, while f7f5 beside a pawn on e5 gives f6.
    int ep;
  };
  const Case cases[] = {
      {"e2e4", 0x823C9B50FD114196ULL, 0},
      {"e2e4 d7d5", 0x0756B94461C50FB0ULL, 0},
      {"e2e4 d7d5 e4e5", 0x662FAFB965DB29D4ULL, 0},
      {"e2e4 d7d5 e4e5 f7f5", 0x22A48B5A8E47FF78ULL, Sq("f6")},
      {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652A607CA3F242C1ULL, 0},
      {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00FDD303C946BDD9ULL, 0},
      {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3C8123EA7B067637ULL, Sq("c3")},
      {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5C3F9B829B279560ULL, 0},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(true);
    ASSERT_TRUE(PlayMoves(b, c.moves)) << c.moves;
    EXPECT_EQ(b.Hash(), c.key) << c.moves;
    EXPECT_EQ(b.EP_Square(), c.ep) << c.moves;
    EXPECT_TRUE(b.Integrity()) << c.moves;
    // The draw stack gains one key per move played, and index 0 is the newest, so after four moves
    // the count is 4 and key 0 is the current hash.
    EXPECT_EQ(b.DrawStackCount(), Split(c.moves).size());
    EXPECT_EQ(b.DrawStackKey(0), b.Hash());
  }
}

// Walks every legal line to ADepth: after each make the incremental state equals a recomputation, after
// each unmake the board is exactly as before. Collects the kinds of move seen.
void CheckTree(TChessBoard& ABoard, int ADepth, std::set<int>& AKinds)
{
  TMoveList list;
  ABoard.GenerateMoves(list);
  TChessBoard before(false);
  // One snapshot serves the whole loop, because every unmake has to lead back to this same
  // position before the next move from the list is made.
  before.Copy(ABoard);
  for (int i = 0; i < list.Count; ++i)
  {
    // Each recursion level has its own undo record, so deeper moves cannot overwrite what this
    // level needs to take its move back.
    TUnmakeMove undo;
    const std::uint16_t m = list.Move[i];
    AKinds.insert(MoveTable[m].MoveType);
    ABoard.MakeMove(m, undo);
    ASSERT_TRUE(ABoard.Integrity()) << before.GetFEN() << " after " << MoveText(m);
    ASSERT_EQ(ABoard.DrawStackKey(0), ABoard.Hash());
    if (ADepth > 1)
      CheckTree(ABoard, ADepth - 1, AKinds);
    ABoard.UnMakeMove(undo);
    ASSERT_TRUE(TChessBoardTestAccess::SameState(ABoard, before)) << before.GetFEN() << " undo " << MoveText(m);
  }
}

TEST(MakeMove, EveryKindRestoresTheBoard)
{
  struct Case
  {
    const char* fen;
    int depth;
  };
  // The rows work together: between them they must produce every move kind checked after the loop,
  // so dropping or shortening one can fail the test without any change in the board code. The last
  // row starts at clock 254, so its two plies run into the counter's ceiling of 255 and back.
  const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", 2},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 2},
      {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2", 2},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 254 1", 2},
  };
  std::set<int> kinds;
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    ASSERT_TRUE(b.Integrity()) << c.fen;
    CheckTree(b, c.depth, kinds);
  }
  // Counts through the kinds as consecutive numbers, so a new kind placed between these two also
  // needs a position here that produces it.
  for (int kind = mtWhitePawnMove; kind <= mtBlackCastleQueenside; ++kind)
    EXPECT_TRUE(kinds.count(kind)) << "kind " << kind << " never made";
  TChessBoard start(true);
}

// Chess960 castlings where king and rook swap squares, one of them stays, or both move.
TEST(MakeMove, Chess960Castlings)
{
  struct Case
  {
    const char* fen;
    // The king's square followed by the square of its own rook, not the king's destination. In the
    // fourth row g1b1 sends the king to c1 and the rook from b1 to d1, while the rook on h1 stays.
    const char* move;
    const char* after;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 1"},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "4k3/8/8/8/8/8/8/5RK1 b - - 1"},
      {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", "4k3/8/8/8/8/8/8/2KR4 b - - 1"},
      {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "g1b1", "1r4kr/8/8/8/8/8/8/2KR3R b hb - 1"},
      {"1r4kr/8/8/8/8/8/8/1R4KR b HBhb - 0 1", "g8h8", "1r3rk1/8/8/8/8/8/8/1R4KR w HB - 1"},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    TChessBoard before(false);
    before.Copy(b);
    const std::uint16_t m = FindMove(b, c.move);
    // Castlings occupy one block of move numbers. Both bounds together prove that the text was
    // resolved to a castling and not to an ordinary king step.
    ASSERT_GE(m, WhiteCastleKingsideMove) << c.fen;
    ASSERT_LE(m, BlackCastleQueensideMove) << c.fen;
    TUnmakeMove undo;
    b.MakeMove(m, undo);
    EXPECT_EQ(b.GetFEN(), c.after) << c.fen;
    EXPECT_TRUE(b.Integrity()) << c.fen;
    b.UnMakeMove(undo);
    EXPECT_TRUE(TChessBoardTestAccess::SameState(b, before)) << c.fen;
  }
  TChessBoard start(true);
}

// The check set after the move, for the telling cases: discovered lines, through the pawn taken en
// passant, promotions, castling.
TEST(MakeMove, CheckSetAfterTheMove)
{
  struct Case
  {
    const char* fen;
    const char* move;
    // Squares of the pieces giving check after the move, separated by blanks; empty means no
    // check.
    const char* checkers;
  };
  // Several rows form pairs in which one detail decides. The king leaving the e-file uncovers the
  // rook on e1, but stepping to e3 keeps the line shut. With the king on c7, a new knight on a8
  // gives check and a new queen there does not.
  const Case cases[] = {
      {"8/1B1p4/8/4P3/8/5k2/8/4K3 b - - 0 1", "d7d5", ""},  {"8/1B6/8/3pP3/8/5k2/8/4K3 w - d6 0 1", "e5d6", "b7"},
      {"7k/8/8/8/8/8/1N6/B3K3 w - - 0 1", "b2a4", "a1"},    {"7k/8/8/8/3N4/8/1B6/4K3 w - - 0 1", "d4f5", "b2"},
      {"7k/8/8/4N3/8/8/8/B3K3 w - - 0 1", "e5g6", "a1 g6"}, {"7k/8/8/4N3/8/8/8/B3K3 w - - 0 1", "e5f7", "a1 f7"},
      {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2d2", "e1"},    {"4k3/8/8/8/8/8/4K3/4R3 w - - 0 1", "e2e3", ""},
      {"7k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", "a8"},     {"8/P7/1k6/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8"},
      {"8/P1k5/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", "a8"},    {"8/P1k5/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", ""},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "f1"},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    const std::uint16_t m = FindMove(b, c.move);
    ASSERT_NE(m, 0) << c.fen << " " << c.move;
    b.MakeGameMove(m);
    // InCheck is a set of squares, not a flag, so a double check has two bits: "a1 g6" becomes
    // bits 0 and 46.
    std::uint64_t expected = 0;
    for (const std::string& s : Split(c.checkers))
      expected |= std::uint64_t{1} << Sq(s);
    EXPECT_EQ(b.InCheck(), expected) << c.fen << " " << c.move;
    EXPECT_TRUE(b.Integrity()) << c.fen << " " << c.move;
  }
}

TEST(MakeMove, ClockStageAndUndoStage)
{
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 10 1")) << "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 10 1";
  struct Step
  {
    const char* move;
    int clock;
    int stage;
  };
  // The steps build on each other, as no move is taken back. Four rooks give stage 8, 2 apiece;
  // the clock runs 10, 11, 12 and the capture sets it to 0.
  const Step steps[] = {
      {"e1g1", 11, 8}, // castling: clock + 1, stage kept
      {"e8d8", 12, 8}, // king move
      {"a1a8", 0, 6},  // rook takes rook: stage falls by 2
  };
  for (const Step& s : steps)
  {
    const std::uint16_t m = FindMove(b, s.move);
    ASSERT_NE(m, 0) << s.move;
    b.MakeGameMove(m);
    EXPECT_EQ(b.MoveCount50(), s.clock) << s.move;
    EXPECT_EQ(b.GameStage(), s.stage) << s.move;
  }
  // En passant resets the clock and leaves the stage alone.
  ASSERT_TRUE(b.SetFEN("4k3/8/8/3pP3/8/8/8/4K3 w - d6 30 1")) << "4k3/8/8/3pP3/8/8/8/4K3 w - d6 30 1";
  TUnmakeMove undo;
  // A marker value. It survives the call, which shows that MakeMove leaves this field of the
  // record unwritten for en passant, so it must not be read as the earlier stage after such a
  // move.
  undo.GameStage = 77;
  b.MakeMove(FindMove(b, "e5d6"), undo);
  EXPECT_EQ(b.MoveCount50(), 0);
  EXPECT_EQ(undo.GameStage, 77);
}

TEST(MakeMove, FiftyMoveCounterSaturates)
{
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN("4k3/8/8/8/8/8/8/4K1N1 w - - 253 1")) << "4k3/8/8/8/8/8/8/4K1N1 w - - 253 1";
  // From 253 the three quiet moves would count to 256; the counter stops at 255 instead of going
  // on or wrapping round.
  ASSERT_TRUE(PlayMoves(b, "g1f3 e8d8 f3g1"));
  EXPECT_EQ(b.MoveCount50(), 255);
  TUnmakeMove undo;
  b.MakeMove(FindMove(b, "d8e8"), undo);
  EXPECT_EQ(b.MoveCount50(), 255);
  b.UnMakeMove(undo);
  // Still 255: the unmake brings back the earlier value. Subtracting one from a saturated counter
  // would give 254.
  EXPECT_EQ(b.MoveCount50(), 255);
}

// Long random games: the incremental state stays equal to a recomputation, and unmaking the whole game
// gives the start back.
TEST(MakeMove, RandomGamesKeepTheStateAndUndoToTheStart)
{
  const char* starts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 w GBgb - 0 1",
  };
  // The fixed seed makes a failure repeatable. All games draw from this one generator, so adding
  // or reordering starts changes the games that follow.
  std::mt19937_64 random(20260101);
  for (const char* fen : starts)
  {
    for (int game = 0; game < 20; ++game)
    {
      TChessBoard b(false);
      ASSERT_TRUE(b.SetFEN(fen)) << fen;
      TChessBoard start(false);
      start.Copy(b);
      // One record per ply, so the size has to match the limit of the loop below.
      std::vector<TUnmakeMove> undo(400);
      int plies = 0;
      for (; plies < 400; ++plies)
      {
        TMoveList list;
        b.GenerateMoves(list);
        // Mate or stalemate ends the game early; it also keeps the modulo below from dividing by
        // zero.
        if (list.Count == 0)
          break;
        const std::uint16_t m = list.Move[random() % list.Count];
        b.MakeMove(m, undo[plies]);
        ASSERT_TRUE(b.Integrity()) << fen << " ply " << plies << " " << MoveText(m);
      }
      while (plies > 0)
        b.UnMakeMove(undo[--plies]);
      EXPECT_TRUE(TChessBoardTestAccess::SameState(b, start)) << fen;
    }
  }
  TChessBoard standard(true);
}

} // namespace
