#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"
#include "tests/board/SquareNames.h"

namespace {

struct TreeCase
{
  const char* fen;
  int depth;
};

// The moves IsMoveLegal accepts that the generator does not list, and the other way round, over a tree.
void ExpectLegalityMatchesGenerator(const TreeCase& ACase)
{
  TChessBoard board(false);
  ASSERT_TRUE(board.SetFEN(ACase.fen)) << ACase.fen;
  int nodes = 0, failures = 0;
  std::vector<char> listed(MoveTableSize);
  ForEachNode(board, ACase.depth, [&](TChessBoard& b) {
    ++nodes;
    TMoveList list;
    b.GenerateMoves(list);
    std::fill(listed.begin(), listed.end(), 0);
    for (int i = 0; i < list.Count; ++i)
      listed[list.Move[i]] = 1;
    for (int n = 0; n < MoveTableSize && failures < 10; ++n)
      if (b.IsMoveLegal(static_cast<std::uint16_t>(n)) != static_cast<bool>(listed[n]))
      {
        ++failures;
        ADD_FAILURE() << b.GetFEN() << ": move " << n << " (" << MoveText(static_cast<std::uint16_t>(n), true)
                      << ") generated " << int(listed[n]) << ", IsMoveLegal " << !listed[n];
      }
  });
  EXPECT_GT(nodes, 1) << ACase.fen;
}

// King b1 between rooks a1 and e1: the king crosses the king-side rook's square on its way to g1.
constexpr const char* Chess960Wide = "rk2r3/pppppppp/8/8/8/8/PPPPPPPP/RK2R3 w EAea - 0 1";
// King f1 with rooks b1 and g1: king and rook swap squares castling king side.
constexpr const char* Chess960Swap = "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1";
constexpr const char* CastlingRooks = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

TEST(IsMoveLegal, AgreesWithTheGeneratorOverTrees)
{
  const TreeCase cases[] = {
      {Start, 2},
      {Kiwipete, 1},
      {RookEnding, 2},
      {Promotions, 1},
      {Chess960, 1},
      {Chess960Swap, 1},
      {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 2},
      {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", 1},
  };
  for (const TreeCase& c : cases)
    ExpectLegalityMatchesGenerator(c);
  TChessBoard restore(true);
}

TEST(IsMoveLegalDeep, AgreesWithTheGeneratorOverTrees)
{
  const TreeCase cases[] = {
      {Start, 3},    {Kiwipete, 2},     {Promotions, 2},   {Position5, 2},
      {Chess960, 2}, {Chess960Wide, 2}, {Chess960Swap, 2}, {CastlingRooks, 2},
  };
  for (const TreeCase& c : cases)
    ExpectLegalityMatchesGenerator(c);
  TChessBoard restore(true);
}

TEST(IsMoveLegal, RefusesNumbersThatAreNoMove)
{
  TChessBoard board(true);
  EXPECT_FALSE(board.IsMoveLegal(0));
  EXPECT_FALSE(board.IsMoveLegal(1));
  for (int n = MoveTableSize; n <= 65535; ++n)
    ASSERT_FALSE(board.IsMoveLegal(static_cast<std::uint16_t>(n))) << n;
  // The same with black to move, whose kinds sort after white's.
  ASSERT_TRUE(board.SetFEN("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
  for (int n = MoveTableSize; n <= 65535; ++n)
    ASSERT_FALSE(board.IsMoveLegal(static_cast<std::uint16_t>(n))) << n;
}

// Each case names the move by its text, read with GetMove; the expectation does not lean on the generator.
TEST(IsMoveLegal, EdgeCases)
{
  struct Case
  {
    const char* fen;
    const char* move;
    bool legal;
  };
  const Case cases[] = {
      {Start, "e2e4", true},
      {Start, "g1f3", true},
      {Start, "e1g1", false}, // f1 and g1 occupied
      {Start, "e7e5", false}, // black's move, white to move
      {Start, "b8c6", false},
      // A slider over an occupied square; a double step over one.
      {Start, "a1a3", false},
      {"rnbqkbnr/pppppppp/8/8/8/N7/PPPPPPPP/R1BQKBNR w KQkq - 0 1", "a2a4", false},
      // A pinned piece moves along the pin line, capturing the pinner included, and not off it.
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2c3", true},
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2b4", true},
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2e3", false},
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e7", true},
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e4", true},
      {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2d2", false},
      {"4k3/3p4/8/1B6/8/8/8/4K3 b - - 0 1", "d7d6", false},
      {"4k3/3p4/8/1B6/8/8/8/4K3 b - - 0 1", "d7d5", false},
      {"4k3/3p4/2B5/8/8/8/8/4K3 b - - 0 1", "d7c6", true},
      {"4k3/3p4/2B5/8/8/8/8/4K3 b - - 0 1", "d7d6", false},
      // Double check: only the king moves.
      {"4r2k/8/8/8/7b/8/8/R3K3 w - - 0 1", "a1a4", false},
      {"4r2k/8/8/8/7b/8/8/R3K3 w - - 0 1", "e1d1", true},
      {"4r2k/8/8/8/7b/8/8/R3K3 w - - 0 1", "e1f2", false},
      // Single check: capture or block by an unpinned piece.
      {"4k3/8/8/8/4r3/8/8/R3K3 w - - 0 1", "a1a4", false},
      {"4k3/8/8/8/4r3/8/3B4/R3K3 w - - 0 1", "d2e3", true},
      {"4k3/8/8/8/4r3/8/3B4/R3K3 w - - 0 1", "d2c3", false},
      {"4k3/8/8/8/r3r3/8/8/4K3 w - - 0 1", "e1e2", false},
      // En passant: the rook sees the king once both pawns leave the rank.
      {"4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1", "b5c6", false},
      {"4k3/8/8/KPp4r/8/8/8/8 w - c6 0 1", "b5b6", true},
      {"4k3/8/8/2pPp3/8/8/8/4K3 w - e6 0 1", "d5e6", true},
      {"4k3/4b3/8/2pP4/8/K7/8/8 w - c6 0 1", "d5c6", false}, // the taken pawn shielded the king
      // A checking pawn taken en passant; not when it opens a file to the king.
      {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", "e5d6", true},
      {"3r3k/8/8/3Pp3/3K4/8/8/8 w - e6 0 1", "d5e6", false},
      // Only a FEN makes this: the capture would block a bishop's check, but like the evasions the test
      // takes en passant in check only from the pawn that gives it.
      {"3k1K2/8/8/3pP3/1b6/8/8/8 w - d6 0 1", "e5d6", false},
      // The king: no defended piece, no square behind it on the checking line.
      {"4k3/8/8/8/8/2n5/4r3/4K3 w - - 0 1", "e1e2", false},
      {"4k3/8/8/8/8/2n5/4r3/4K3 w - - 0 1", "e1d1", false},
      {"4k3/8/8/8/8/2n5/4r3/4K3 w - - 0 1", "e1f1", true},
      {"4k3/4r3/8/8/8/8/4K3/8 w - - 0 1", "e2e1", false},
      {"4k3/4r3/8/8/8/8/4K3/8 w - - 0 1", "e2d1", true},
      {"4k3/8/8/8/1b6/8/3K4/8 w - - 0 1", "d2e1", false},
      {"4k3/8/8/8/1b6/8/3K4/8 w - - 0 1", "d2e2", true},
      {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "e1e2", false}, // next to the other king
      // Castling: out of check, through or onto an attacked square, over an occupied one.
      {CastlingRooks, "e1g1", true},
      {CastlingRooks, "e1c1", true},
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "e1g1", false},
      {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq - 0 1", "e1c1", false},
      {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq - 0 1", "e1g1", false},
      {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq - 0 1", "e1c1", true},
      {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQkq - 0 1", "e1g1", false},
      {"r3k2r/8/8/8/1r6/8/8/R3K2R w KQkq - 0 1", "e1c1", true}, // only b1 attacked: not on the path
      {"r3k2r/8/8/8/7r/8/8/R3K2R w KQkq - 0 1", "e1g1", true},  // only the rook attacked
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", false}, // no right
      {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", "e1g1", false}, // a right without its rook
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", true},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e1g1", false}, // white's castling, black to move
      // Chess960: the castling rook alone shields the king's destination from the queen on a1.
      {"4k3/8/8/8/8/8/8/qR1K4 w B - 0 1", "d1b1", false},
      {"4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", "d1b1", true},
      {Chess960Swap, "f1g1", true},
      {Chess960Swap, "f1b1", true},
  };
  for (const Case& c : cases)
  {
    TChessBoard board(false);
    ASSERT_TRUE(board.SetFEN(c.fen)) << c.fen;
    const std::uint16_t move = board.GetMove(c.move);
    ASSERT_NE(move, 0) << c.fen << " " << c.move;
    EXPECT_EQ(board.IsMoveLegal(move), c.legal) << c.fen << " " << c.move;
  }
  TChessBoard restore(true);
}

TEST(IsMoveLegal, WrongSquaresAndForeignMovesAreRefused)
{
  TChessBoard board(false);
  // An en-passant capture toward a file other than the en-passant square's.
  ASSERT_TRUE(board.SetFEN("4k3/8/8/2pPp3/8/8/8/4K3 w - e6 0 1"));
  EXPECT_FALSE(board.IsMoveLegal(EnPassantLookup[White][3][2])); // d5c6
  EXPECT_TRUE(board.IsMoveLegal(EnPassantLookup[White][3][4]));  // d5e6
  // A capture record whose victim is not what stands on the target, a piece not on its from-square.
  ASSERT_TRUE(board.SetFEN(Start));
  EXPECT_FALSE(board.IsMoveLegal(CaptureLookup[Knight][g1][e2][BlackPawn]));
  EXPECT_FALSE(board.IsMoveLegal(QuietMoveLookup[White][Knight][f3][g5]));
  EXPECT_FALSE(board.IsMoveLegal(PawnCaptureLookup[e2][d3][BlackKnight]));
  // The moves of another position (hash moves from elsewhere), castlings included: only those that the
  // start position also has pass.
  TChessBoard other(false);
  ASSERT_TRUE(other.SetFEN(Kiwipete));
  TMoveList foreign, own;
  other.GenerateMoves(foreign);
  ASSERT_TRUE(board.SetFEN(Start));
  board.GenerateMoves(own);
  int shared = 0;
  for (int i = 0; i < foreign.Count; ++i)
  {
    const bool listed = own.IndexOf(foreign.Move[i]) >= 0;
    shared += listed;
    EXPECT_EQ(board.IsMoveLegal(foreign.Move[i]), listed) << MoveText(foreign.Move[i]);
  }
  EXPECT_GT(shared, 0);
  TChessBoard restore(true);
}

TEST(IsMoveLegal, CastlingRightsWithoutTheKingAtHome)
{
  // The FEN keeps the rights although the white king stands on e2; castling from there would move a
  // king that is not on the castling square.
  TChessBoard board(false);
  ASSERT_TRUE(board.SetFEN("r3k2r/8/8/8/8/8/4K3/R6R w KQkq - 0 1"));
  ASSERT_EQ(board.Castling(), 15);
  EXPECT_FALSE(board.IsMoveLegal(WhiteCastleKingsideMove));
  EXPECT_FALSE(board.IsMoveLegal(WhiteCastleQueensideMove));
  ASSERT_TRUE(board.SetFEN("r3k2r/8/8/8/8/8/4K3/R6R b KQkq - 0 1"));
  EXPECT_TRUE(board.IsMoveLegal(BlackCastleKingsideMove));
  EXPECT_TRUE(board.IsMoveLegal(BlackCastleQueensideMove));
  TChessBoard restore(true);
}

TEST(GetMove, ReadsEveryGeneratedMoveBackInBothNotations)
{
  const TreeCase cases[] = {
      {Start, 2},        {Kiwipete, 1},      {Promotions, 2},
      {RookEnding, 2},   {CastlingRooks, 1}, {Chess960, 2},
      {Chess960Wide, 1}, {Chess960Swap, 1},  {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1", 1},
  };
  for (const TreeCase& c : cases)
  {
    TChessBoard board(false);
    ASSERT_TRUE(board.SetFEN(c.fen)) << c.fen;
    int failures = 0;
    ForEachNode(board, c.depth, [&](TChessBoard& b) {
      TMoveList list;
      b.GenerateMoves(list);
      for (int i = 0; i < list.Count && failures < 10; ++i)
      {
        const std::uint16_t m = list.Move[i];
        const std::string chess960(MoveText(m, true));
        const std::string standard(MoveText(m, false));
        if (b.GetMove(chess960) != m)
        {
          ++failures;
          ADD_FAILURE() << b.GetFEN() << ": " << chess960 << " reads as " << b.GetMove(chess960) << ", not " << m;
        }
        // A castling king's step onto a neighbouring square reads as that step, not as castling, unless
        // its rook stands there.
        bool oneStep = false;
        if (m >= WhiteCastleKingsideMove && m <= BlackCastleQueensideMove)
        {
          const TCastleInfo& ci = CastleInfo[m - WhiteCastleKingsideMove];
          oneStep = (KingAttacks[ci.KingFrom] >> ci.KingTo & 1) && ci.KingTo != ci.RookFrom;
        }
        if ((b.GetMove(standard) == m) == oneStep)
        {
          ++failures;
          ADD_FAILURE() << b.GetFEN() << ": " << standard << " reads as " << b.GetMove(standard) << " (" << m << ")";
        }
      }
    });
  }
  TChessBoard restore(true);
}

TEST(GetMove, Cases)
{
  struct Case
  {
    const char* fen;
    const char* text;
    std::uint16_t move;
  };
  const char* promote = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
  const char* ep = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
  const char* noEp = "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1";
  const Case cases[] = {
      {Start, "e2e4", 50},
      {Start, "e2e3", 49},
      {Start, "E2E4", 50},
      {Start, "g1f3", 1622},
      {Start, "e1g1", WhiteCastleKingsideMove}, // looked up whatever the position allows
      {Start, "e7e5", 1314},                    // whoever is to move
      {Start, "e2", 0},
      {Start, "e2e4qq", 0},
      {Start, "", 0},
      {Start, "e3e4", 0}, // empty from-square
      {Start, "e2e9", 0},
      {Start, "i2i4", 0},
      {Start, "e0e4", 0},
      {Start, "e2e4x", 0},
      {Start, "e2e4 ", 0},
      {Start,
       "\xe5"
       "2e4",
       0},
      // Only what the text names: a push from another square, an own piece on the target.
      {Start, "e2d3", 0},
      {Start, "d1d2", 0},
      {Start, "g1e2", 0},
      {Start, "e1e2", 0},
      // Promotions: a queen without a letter, letters in either case.
      {promote, "e7e8", PromotionLookup[e8][WhiteQueen]},
      {promote, "e7e8n", PromotionLookup[e8][WhiteKnight]},
      {promote, "E7E8N", PromotionLookup[e8][WhiteKnight]},
      {promote, "e7e8q", PromotionLookup[e8][WhiteQueen]},
      {promote, "e7e8x", 0},
      {promote, "e7d8", PromotionCaptureLookup[e7][d8][BlackRook][WhiteQueen]},
      {promote, "e7d8r", PromotionCaptureLookup[e7][d8][BlackRook][WhiteRook]},
      {promote, "e7f8", 0},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1", 817},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1q", 817},
      {"4k3/8/8/8/8/8/4p3/K7 b - - 0 1", "e2e1b", PromotionLookup[e1][BlackBishop]},
      // En passant only onto the en-passant square; without one the text names no move.
      {ep, "e5d6", 665},
      {noEp, "e5d6", 0},
      {noEp, "d5d4", PawnPushLookup[Black][d4]},
      {"4k3/8/8/pP6/8/8/8/4K3 w - - 0 1", "b5a1", 0},
      // Castling in both notations; the side follows from the square named.
      {CastlingRooks, "e1h1", WhiteCastleKingsideMove},
      {CastlingRooks, "e1g1", WhiteCastleKingsideMove},
      {CastlingRooks, "e1a1", WhiteCastleQueensideMove},
      {CastlingRooks, "e1c1", WhiteCastleQueensideMove},
      {CastlingRooks, "e8h8", BlackCastleKingsideMove},
      {CastlingRooks, "e8g8", BlackCastleKingsideMove},
      {CastlingRooks, "e8a8", BlackCastleQueensideMove},
      {CastlingRooks, "e8c8", BlackCastleQueensideMove},
      {CastlingRooks, "e1f1", QuietMoveLookup[White][King][e1][f1]},
      {CastlingRooks, "e1d1", QuietMoveLookup[White][King][e1][d1]},
      {CastlingRooks, "h1e1", 0}, // the rook onto its own king
      // A king off its castling square never castles.
      {"4k3/8/8/8/8/8/8/3K3R w - - 0 1", "d1f1", 0},
      {"4k3/8/8/8/8/8/8/3K3R w - - 0 1", "d1b1", 0},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1h1", WhiteCastleKingsideMove},
      {"4k3/8/8/8/8/8/8/5K1R w - - 0 1", "f1h1", 0},
      // Chess960, king d1 between rooks b1 and h1.
      {"1r1k3r/8/8/8/8/8/8/1R1K3R w HBhb - 0 1", "d1h1", WhiteCastleKingsideMove},
      {"1r1k3r/8/8/8/8/8/8/1R1K3R w HBhb - 0 1", "d1g1", WhiteCastleKingsideMove},
      {"1r1k3r/8/8/8/8/8/8/1R1K3R w HBhb - 0 1", "d1b1", WhiteCastleQueensideMove},
      {"1r1k3r/8/8/8/8/8/8/1R1K3R w HBhb - 0 1", "d1c1", QuietMoveLookup[White][King][d1][c1]},
      {"1r1k3r/8/8/8/8/8/8/1R1K3R w HBhb - 0 1", "d1f1", 0}, // two squares, but not onto g1
      {"1r1k3r/8/8/8/8/8/8/1R1K3R w HBhb - 0 1", "d8b8", BlackCastleQueensideMove},
      // King f1 and rook g1: the rook's square is also the king's destination.
      {Chess960Swap, "f1g1", WhiteCastleKingsideMove},
      {Chess960Swap, "f1b1", WhiteCastleQueensideMove},
      {Chess960Swap, "f1c1", WhiteCastleQueensideMove},
      {Chess960Swap, "f1e1", QuietMoveLookup[White][King][f1][e1]},
      // King g1 with its rook on h1 castles onto its own square; named as the rook capture or g1g1.
      {Chess960, "g1h1", WhiteCastleKingsideMove},
      {Chess960, "g1g1", WhiteCastleKingsideMove},
      {Chess960, "g1f1", WhiteCastleQueensideMove},
      {Chess960, "g1c1", WhiteCastleQueensideMove},
  };
  for (const Case& c : cases)
  {
    TChessBoard board(false);
    ASSERT_TRUE(board.SetFEN(c.fen)) << c.fen;
    EXPECT_EQ(board.GetMove(c.text), c.move) << c.fen << " " << c.text;
  }
  TChessBoard restore(true);
}

TEST(GetMove, SquareOverloadChecksItsArguments)
{
  TChessBoard board(true);
  EXPECT_EQ(board.GetMove(e2, e4, 0), 50);
  // A promotion piece on a move that does not promote is not looked at.
  EXPECT_EQ(board.GetMove(e2, e4, WhiteQueen), 50);
  for (const int promoted : {-1, 1, 6, 7, 8, 9, 14, 15, 16, 255, 256 + WhiteQueen})
    EXPECT_EQ(board.GetMove(e2, e4, promoted), 0) << promoted;
  for (const int square : {-1, 64, 255, 256 + e2, -64 + e2})
  {
    EXPECT_EQ(board.GetMove(square, e4, 0), 0) << square;
    EXPECT_EQ(board.GetMove(e2, square, 0), 0) << square;
  }
  // A promotion piece of the other colour names no move.
  ASSERT_TRUE(board.SetFEN("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(board.GetMove(e7, e8, BlackQueen), 0);
  EXPECT_EQ(board.GetMove(e7, d8, BlackKnight), 0);
  EXPECT_EQ(board.GetMove(e7, e8, WhiteBishop), PromotionLookup[e8][WhiteBishop]);
  TChessBoard restore(true);
}

} // namespace
