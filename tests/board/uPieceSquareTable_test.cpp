/*
 * Checks the piece-square tables against sample entries, then two properties: each black entry is
 * the negated white entry of the mirrored square, and the start position therefore sums to zero.
 */
#include <gtest/gtest.h>

#include "board/uChessConstants.h"
#include "board/uPieceSquareTable.h"
#include "tests/board/SquareNames.h"

TEST(PieceSquareTables, TellingEntries)
{
  EXPECT_EQ(PSTMiddlegame[WhitePawn][e4], 99);
  EXPECT_EQ(PSTMiddlegame[WhitePawn][d4], 94);
  EXPECT_EQ(PSTMiddlegame[BlackPawn][e5], -99);
  EXPECT_EQ(PSTMiddlegame[WhiteKing][g1], 24);
  EXPECT_EQ(PSTMiddlegame[WhiteKnight][a8], 170);
  EXPECT_EQ(PSTEndgame[WhiteKing][e1], -28);
  EXPECT_EQ(PSTEndgame[WhiteQueen][d1], 893);
  // Pawns on the first and last ranks carry the material value alone.
  EXPECT_EQ(PSTMiddlegame[WhitePawn][a1], 82);
  EXPECT_EQ(PSTEndgame[WhitePawn][h8], 94);
  EXPECT_EQ(PSTMiddlegame[BlackPawn][c8], -82);
  for (int s = 0; s < 64; ++s)
    for (int empty : {0, 7, 8, 15})
    {
      EXPECT_EQ(PSTMiddlegame[empty][s], 0);
      EXPECT_EQ(PSTEndgame[empty][s], 0);
    }
}

TEST(PieceSquareTables, BlackRowsMirrorWhite)
{
  for (int p = WhitePawn; p <= WhiteKing; ++p)
    for (int s = 0; s < 64; ++s)
    {
      // Squares count from a1 = 0, so s ^ 56 keeps the file and flips the rank: e4 is 28 and 28 ^
      // 56 = 36 is e5, hence 99 and -99 for the pawns there.
      EXPECT_EQ(PSTMiddlegame[p][s] + PSTMiddlegame[p + 8][s ^ 56], 0) << p << " " << s;
      EXPECT_EQ(PSTEndgame[p][s] + PSTEndgame[p + 8][s ^ 56], 0) << p << " " << s;
    }
}

TEST(PieceSquareTables, StartPositionIsBalanced)
{
  static constexpr std::uint8_t backRank[8] = {WhiteRook, WhiteKnight, WhiteBishop, WhiteQueen,
                                               WhiteKing, WhiteBishop, WhiteKnight, WhiteRook};
  int mg = 0, eg = 0, stage = 0;
  auto put = [&](int piece, int s) {
    mg += PSTMiddlegame[piece][s];
    eg += PSTEndgame[piece][s];
    // The low three bits give the kind of piece without its colour, so White and Black add the
    // same weight.
    stage += StageWeight[piece & 7];
  };
  for (int f = 0; f < 8; ++f)
  {
    put(backRank[f], f);
    put(WhitePawn, 8 + f);
    put(BlackPawn, 48 + f);
    put(backRank[f] + 8, 56 + f);
  }
  EXPECT_EQ(mg, 0);
  EXPECT_EQ(eg, 0);
  EXPECT_EQ(stage, 24);
}
