#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

enum TWhich
{
  All,
  Captures,
  Quiet
};

std::vector<std::string> Generated(const char* fen, TWhich which)
{
  TChessBoard b(false);
  EXPECT_TRUE(b.SetFEN(fen)) << fen;
  TMoveList list;
  if (which == All)
    b.GenerateMoves(list);
  else if (which == Captures)
    b.GenerateCaptures(list);
  else
    b.GenerateQuietMoves(list);
  return MoveTexts(list);
}

// The exact lists, in the fixed order later ties in move ordering depend on.
TEST(Generate, ExactListsInOrder)
{
  struct Case
  {
    const char* fen;
    TWhich which;
    const char* moves;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", All,
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Captures, ""},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Quiet,
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", All,
       "a7a6 b7b6 c7c6 d7d6 e7e6 f7f6 g7g6 h7h6 a7a5 b7b5 c7c5 d7d5 e7e5 f7f5 g7g5 h7h5 b8a6 b8c6 g8f6 g8h6"},
      // A pinned bishop moves along the pin line only: capture first, then the squares between.
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", All, "d2b4 d2c3 e1d1 e1f1 e1e2 e1f2"},
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", Captures, "d2b4"},
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", Quiet, "d2c3 e1d1 e1f1 e1e2 e1f2"},
      // A pinned pawn takes its pinner promoting as queen, knight, rook, bishop.
      {"2b4k/3P4/8/5K2/8/8/8/8 w - - 0 1", All, "d7c8q d7c8n d7c8r d7c8b f5e4 f5f4 f5g4 f5e5 f5g5 f5e6 f5f6 f5g6"},
      {"2b4k/3P4/8/5K2/8/8/8/8 w - - 0 1", Captures, "d7c8q d7c8n d7c8r d7c8b"},
      // Pushes before captures, toward file h before toward file a; queen, knight, bishop, rook.
      {"r1r4k/1P6/8/8/8/8/8/4K3 w - - 0 1", All,
       "b7b8q b7b8n b7b8b b7b8r b7c8q b7c8n b7c8b b7c8r b7a8q b7a8n b7a8b b7a8r e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"r1r4k/1P6/8/8/8/8/8/4K3 w - - 0 1", Quiet, "e1d1 e1f1 e1d2 e1e2 e1f2"},
      // The mirror with black to move: the capture toward file a comes first.
      {"4k3/8/8/8/8/8/1p6/R1R4K b - - 0 1", All,
       "b2b1q b2b1n b2b1b b2b1r b2a1q b2a1n b2a1b b2a1r b2c1q b2c1n b2c1b b2c1r e8d7 e8e7 e8f7 e8d8 e8f8"},
      {"7k/P7/8/8/8/8/8/K7 w - - 0 1", Captures, "a7a8q a7a8n a7a8b a7a8r"},
      {"7k/P7/8/8/8/8/8/K7 w - - 0 1", Quiet, "a1b1 a1a2 a1b2"},
      // En passant refused: the rook would see the king once both pawns leave the rank.
      {"4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1", All, "b5b6 a5a4 a5a6 a5b6"},
      // Evasions: king moves to empty squares, king captures, then blocks and captures by the others.
      {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", All, "e4d3 e4e3 e4f3 e4d4 e4f4 e4f5 e4d5 e5d6"},
      {"3r3k/8/8/3Pp3/3K4/8/8/8 w - e6 0 1", All, "d4c3 d4d3 d4e3 d4c4 d4e4 d4c5 d4e5"},
      {"4r2k/8/8/8/7b/8/8/R3K3 w - - 0 1", All, "e1d1 e1f1 e1d2"},
      {"4r2k/8/8/8/7b/8/8/R3K3 w - - 0 1", Captures, "e1d1 e1f1 e1d2"},
      {"4k3/1pp5/8/8/B7/8/8/4K3 b - - 0 1", All, "e8e7 e8f7 e8d8 e8f8 c7c6 b7b5"},
      {"4k3/1pp5/8/8/B7/8/8/4K3 b - - 0 1", Quiet, "e8e7 e8f7 e8d8 e8f8 c7c6 b7b5"},
      // Three checkers (only a FEN can make them): king moves only, like a double check.
      {"k3r3/8/8/8/7b/3n4/8/3RK3 w - - 0 1", All, "e1f1 e1d2"},
      // A checking pawn taken en passant would open a diagonal to the bishop: refused.
      {"4k3/1b6/8/3pP3/4K3/8/8/8 w - d6 0 1", All, "e4d3 e4e3 e4f3 e4d4 e4f4 e4f5"},
  };
  for (const Case& c : cases)
  {
    const std::vector<std::string> got = Generated(c.fen, c.which);
    EXPECT_EQ(got, Split(c.moves)) << c.fen << " (" << c.which << ")";
  }
}

TEST(Generate, CastlingNeedsItsKingAndRook)
{
  struct Case
  {
    const char* fen;
    const char* castlings;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8 e8c8"},
      // An attacker on f1 or g1 stops the king side; one on h1 alone does not.
      {"r3k2r/8/8/8/8/8/6p1/R3K2R w KQkq - 0 1", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1 e1c1"},
      {"4k2r/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1 e1c1"},
      {"4k3/8/8/8/8/8/6p1/R3K2R w KQ - 0 1", "e1c1"},
      {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", ""},
      // Rights without the rook they name.
      {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", ""},
      {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", "e1c1"},
      // Chess960: the castling rook on b1 shields the king's square from the queen on a1.
      {"4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1", "d1g1"},
      {"4k3/8/8/8/8/8/8/1R1K3R w HB - 0 1", "d1g1 d1c1"},
  };
  for (const Case& c : cases)
  {
    std::vector<std::string> castlings;
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    TMoveList list;
    b.GenerateMoves(list);
    for (int i = 0; i < list.Count; ++i)
      if (list.Move[i] >= WhiteCastleKingsideMove && list.Move[i] <= BlackCastleQueensideMove)
        castlings.emplace_back(MoveText(list.Move[i], false));
    EXPECT_EQ(castlings, Split(c.castlings)) << c.fen;
  }

  // The castling tables are shared: another board's Chess960 setup never lets this board castle with
  // squares its pieces are not on.
  TChessBoard standard(false);
  ASSERT_TRUE(standard.SetFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1")) << "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  TChessBoard other(false);
  ASSERT_TRUE(other.SetFEN("1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1")) << "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1";
  TMoveList list;
  standard.GenerateMoves(list);
  for (int i = 0; i < list.Count; ++i)
    EXPECT_FALSE(list.Move[i] >= WhiteCastleKingsideMove && list.Move[i] <= BlackCastleQueensideMove);
  TChessBoard start(true);
}

TEST(Generate, MostMovesAndAFullList)
{
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"));
  TMoveList list;
  b.GenerateMoves(list);
  EXPECT_EQ(list.Count, 218);

  // More legal moves than a list holds: the rest are dropped, nothing is written past the list.
  ASSERT_TRUE(b.SetFEN("QQQ2QQ1/4Q3/1Q4Q1/1R5Q/2QQ4/Q4Q1Q/nn3Q1Q/knQQQ1QK w - - 0 1"));
  TMoveList captures, quiet;
  b.GenerateCaptures(captures);
  b.GenerateQuietMoves(quiet);
  ASSERT_EQ(captures.Count + quiet.Count, 224);
  b.GenerateMoves(list);
  EXPECT_EQ(list.Count, TMoveList::Capacity);
}

// Over every node of a few trees: every move leaves the mover's king safe; captures and quiet moves
// split the list of all moves; in check all three give the evasions.
void CheckNode(TChessBoard& ABoard, int ADepth)
{
  TMoveList all, captures, quiet;
  ABoard.GenerateMoves(all);
  ABoard.GenerateCaptures(captures);
  ABoard.GenerateQuietMoves(quiet);
  std::vector<std::uint16_t> a(all.Move.begin(), all.Move.begin() + all.Count);
  std::vector<std::uint16_t> c(captures.Move.begin(), captures.Move.begin() + captures.Count);
  std::vector<std::uint16_t> q(quiet.Move.begin(), quiet.Move.begin() + quiet.Count);
  if (ABoard.InCheck())
  {
    ASSERT_EQ(c, a) << ABoard.GetFEN();
    ASSERT_EQ(q, a) << ABoard.GetFEN();
  }
  else
  {
    for (const std::uint16_t m : c)
      ASSERT_TRUE(MoveTable[m].Captured || MoveTable[m].PromotedTo || MoveTable[m].MoveType == mtWhiteEnPassant ||
                  MoveTable[m].MoveType == mtBlackEnPassant)
          << ABoard.GetFEN() << " " << MoveText(m);
    for (const std::uint16_t m : q)
      ASSERT_TRUE(!MoveTable[m].Captured && !MoveTable[m].PromotedTo) << ABoard.GetFEN() << " " << MoveText(m);
    std::vector<std::uint16_t> both = c;
    both.insert(both.end(), q.begin(), q.end());
    std::sort(both.begin(), both.end());
    std::vector<std::uint16_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(both, sorted) << ABoard.GetFEN();
  }
  ASSERT_TRUE(std::adjacent_find(a.begin(), a.end()) == a.end());
  const int mover = ABoard.SideToMove();
  for (const std::uint16_t m : a)
  {
    ASSERT_NE(m, 0) << ABoard.GetFEN();
    TUnmakeMove undo;
    ABoard.MakeMove(m, undo);
    ASSERT_EQ(TChessBoardTestAccess::CheckersOf(ABoard, mover), 0u) << ABoard.GetFEN() << " after " << MoveText(m);
    if (ADepth > 1)
      CheckNode(ABoard, ADepth - 1);
    ABoard.UnMakeMove(undo);
  }
}

TEST(Generate, InvariantsOverPerftTrees)
{
  struct Case
  {
    const char* fen;
    int depth;
  };
  const Case cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", 3},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen));
    CheckNode(b, c.depth);
  }
  TChessBoard start(true);
}

TEST(Generate, CheckmateAndDispatchers)
{
  struct Case
  {
    const char* fen;
    bool mate;
  };
  const Case cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", true},
      {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", false},
      {"k7/8/1QK5/8/8/8/8/8 b - - 0 1", false}, // stalemate is not mate
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen));
    EXPECT_EQ(b.IsCheckmate(), c.mate) << c.fen;
  }
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN("4k3/8/8/8/8/8/8/r3K3 w - - 0 1"));
  TMoveList evasions, all;
  b.GenerateEvadeCheck(evasions);
  b.GenerateMoves(all);
  EXPECT_EQ(MoveTexts(evasions), MoveTexts(all));
}

} // namespace
