/*
 * Checks the precomputed bitboards for squares and square pairs against sets written out by hand
 * and, for slider lines, against the magic attack lookups as a second source. Squares run from a1
 * = 0 to h8 = 63, so s & 7 is the file and s >> 3 the rank. The tests only read the tables, so
 * they need no setup and no order among themselves.
 */
#include <gtest/gtest.h>

#include "board/uBitTwiddling.h"
#include "board/uChessConstants.h"
#include "board/uChessMagics.h"
#include "tests/board/SquareNames.h"

TEST(ChessConstants, Between)
{
  const std::uint64_t diagonal = Bits({b2, c3, d4, e5, f6, g7});
  EXPECT_EQ(Between[a1][h8], diagonal);
  EXPECT_EQ(Between[h8][a1], diagonal);
  EXPECT_EQ(Between[a1][b3], 0u);
  EXPECT_EQ(Between[a1][a2], 0u);
  EXPECT_EQ(Between[a1][a1], 0u);
  EXPECT_EQ(Between[h1][h8], Bits({h2, h3, h4, h5, h6, h7}));
  EXPECT_EQ(Between[b7][f3], Bits({c6, d5, e4}));
  // The inclusive table keeps both end squares even when they share no line, so a1 and b3 give two
  // bits and equal squares give one.
  EXPECT_EQ(BetweenInclusive[a1][b3], Bits({a1, b3}));
  EXPECT_EQ(BetweenInclusive[e4][e4], Bits({e4}));
  EXPECT_EQ(BetweenInclusive[a1][h8], diagonal | Bits({a1, h8}));

  // The squares between two squares of a line are what a slider on one sees up to the other.
  for (int a = 0; a < 64; ++a)
  {
    for (int b = 0; b < 64; ++b)
    {
      ASSERT_EQ(Between[a][b], Between[b][a]) << a << " " << b;
      const std::uint64_t bb = 1ull << b;
      // Two different squares share a line exactly when the queen's empty-board rays from a reach
      // b; other pairs must give an empty set.
      if (a != b && (QueenRays[a] & bb))
      {
        // With a1 and a4, the first rook sees a2 to a4, the second a3 down to a1, and they overlap
        // on a2 and a3. The slider must match the line: with queens, a1's diagonal and a4's rank
        // would also meet on d4.
        const std::uint64_t seen = (RookRays[a] & bb) ? RookAttacks(a, bb) & RookAttacks(b, 1ull << a)
                                                      : BishopAttacks(a, bb) & BishopAttacks(b, 1ull << a);
        ASSERT_EQ(Between[a][b], seen) << a << " " << b;
      }
      else
        ASSERT_EQ(Between[a][b], 0u) << a << " " << b;
    }
  }
}

TEST(ChessConstants, Beyond)
{
  // The pair is ordered: the set lies past the second square as seen from the first, so swapping
  // a1 and c3 leaves nothing beyond the corner.
  EXPECT_EQ(DiagonalBeyond[a1][c3], Bits({d4, e5, f6, g7, h8}));
  EXPECT_EQ(DiagonalBeyond[c3][a1], 0u);
  EXPECT_EQ(DiagonalBeyond[a1][h8], 0u);
  EXPECT_EQ(DiagonalBeyond[a1][a3], 0u);
  EXPECT_EQ(DiagonalBeyond[e4][d5], Bits({c6, b7, a8}));
  EXPECT_EQ(OrthogonalBeyond[a1][a3], Bits({a4, a5, a6, a7, a8}));
  EXPECT_EQ(OrthogonalBeyond[a1][b2], 0u);
  EXPECT_EQ(OrthogonalBeyond[e4][c4], Bits({b4, a4}));
  EXPECT_EQ(OrthogonalBeyond[e4][e4], 0u);
}

TEST(ChessConstants, StepAttacksAndRays)
{
  EXPECT_EQ(KnightAttacks[a1], Bits({b3, c2}));
  EXPECT_EQ(KnightAttacks[h8], Bits({g6, f7}));
  EXPECT_EQ(PopCount(KnightAttacks[d4]), 8);
  EXPECT_EQ(KingAttacks[h8], Bits({g8, g7, h7}));
  EXPECT_EQ(KingAttacks[a1], Bits({a2, b2, b1}));
  EXPECT_EQ(PopCount(KingAttacks[e4]), 8);
  EXPECT_EQ(PopCount(QueenRays[d4]), 27);
  EXPECT_EQ(PopCount(RookRays[a1]), 14);
  EXPECT_EQ(PopCount(BishopRays[a1]), 7);
  EXPECT_EQ(PopCount(BishopRays[d4]), 13);
  for (int s = 0; s < 64; ++s)
  {
    EXPECT_EQ(RookRays[s], RookAttacks(s, 0)) << s;
    EXPECT_EQ(BishopRays[s], BishopAttacks(s, 0)) << s;
    EXPECT_EQ(QueenRays[s], RookRays[s] | BishopRays[s]) << s;
    EXPECT_EQ(FileMask[s], 0x0101010101010101ull << (s & 7)) << s;
  }
}

TEST(ChessConstants, PawnAttacks)
{
  EXPECT_EQ(PawnAttacksWhite[a2], Bits({b3}));
  EXPECT_EQ(PawnAttacksWhite[h8], 0u);
  // Rank 1 is filled here although no white pawn stands there; AttackKind below leaves such pawns
  // out.
  EXPECT_EQ(PawnAttacksWhite[d1], Bits({c2, e2}));
  EXPECT_EQ(PawnAttacksWhite[h5], Bits({g6}));
  EXPECT_EQ(PawnAttacksBlack[a1], 0u);
  EXPECT_EQ(PawnAttacksBlack[e5], Bits({d4, f4}));
  EXPECT_EQ(PawnAttacksBlack[a8], Bits({b7}));
}

TEST(ChessConstants, EnPassantMasks)
{
  // The indexes are the capturer's file and the target file. For e5xd6 the mask joins the capturer
  // on e5, the captured pawn on d5 and the target d6; files that aren't neighbours give 0.
  EXPECT_EQ(EPMaskWhite[4][3], Bits({e5, d5, d6}));
  EXPECT_EQ(EPMaskWhite[4][6], 0u);
  EXPECT_EQ(EPMaskWhite[4][4], 0u);
  EXPECT_EQ(EPMaskBlack[0][1], Bits({a4, b4, b3}));
  EXPECT_EQ(EPCapturers[0][0], Bits({b5}));
  EXPECT_EQ(EPCapturers[0][2], Bits({b5, d5}));
  EXPECT_EQ(EPCapturers[0][7], Bits({g5}));
  EXPECT_EQ(EPCapturers[1][0], Bits({b4}));
  EXPECT_EQ(EPCapturers[1][3], Bits({c4, e4}));
}

TEST(ChessConstants, RectangleAndAttackKinds)
{
  EXPECT_EQ(RectangleMask(c2, a1), Bits({a1, b1, c1, a2, b2, c2}));
  EXPECT_EQ(RectangleMask(h8, h8), Bits({h8}));
  // A white pawn on d3 attacks e4, a black one on d5 does; knights, bishops, queens, kings as expected.
  EXPECT_TRUE(AttackKind[e4][d3] & (1 << WhitePawn));
  EXPECT_FALSE(AttackKind[e4][d3] & (1 << BlackPawn));
  EXPECT_TRUE(AttackKind[e4][d5] & (1 << BlackPawn));
  EXPECT_FALSE(AttackKind[e4][e3] & (1 << WhitePawn));
  EXPECT_EQ(AttackKind[e4][f6], (1 << WhiteKnight) | (1 << BlackKnight));
  EXPECT_EQ(AttackKind[a1][h8], (1 << WhiteBishop) | (1 << WhiteQueen) | (1 << BlackBishop) | (1 << BlackQueen));
  EXPECT_EQ(AttackKind[e4][e5], (1 << WhiteKing) | (1 << BlackKing) | (1 << WhiteRook) | (1 << WhiteQueen) |
                                    (1 << BlackRook) | (1 << BlackQueen));
  for (int a = 0; a < 64; ++a)
    EXPECT_EQ(AttackKind[a][64], 0);
  // Pawns attack only from ranks 2 to 7.
  EXPECT_FALSE(AttackKind[b2][a1] & (1 << WhitePawn));
  EXPECT_FALSE(AttackKind[b7][a8] & (1 << BlackPawn));
}
