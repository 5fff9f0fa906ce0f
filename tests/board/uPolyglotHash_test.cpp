/*
 * Checks where the hash keys sit in Random64, then that replayed openings reach known position
 * keys. StartPositionKey builds the first key from the pieces, and TKeyWalk carries it from move
 * to move by XOR, so an error in one step stays in the key for the comparisons after it.
 */
#include <gtest/gtest.h>

#include "board/uChessConstants.h"
#include "board/uChessMoveList.h"
#include "board/uPolyglotHash.h"
#include "tests/board/SquareNames.h"

TEST(PolyglotKeys, LayoutFromRandom64)
{
  EXPECT_EQ(Random64.front(), 0x9D39247E33776D41ull);
  EXPECT_EQ(Random64.back(), 0xF8D626AAAF278509ull);
  for (int s = 0; s < 64; ++s)
  {
    EXPECT_EQ(PieceKeys[BlackPawn][s], Random64[s]);
    EXPECT_EQ(PieceKeys[WhitePawn][s], Random64[64 + s]);
    EXPECT_EQ(PieceKeys[WhiteKing][s], Random64[11 * 64 + s]);
    for (int empty : {0, 7, 8, 15})
      EXPECT_EQ(PieceKeys[empty][s], 0u);
  }
  for (int f = 0; f < 8; ++f)
    EXPECT_EQ(EPKeys[f], Random64[772 + f]);
  EXPECT_EQ(SideKey, Random64[780]);
}

TEST(PolyglotKeys, CastleKeysAreLinear)
{
  EXPECT_EQ(CastleKeys[0], 0u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(CastleKeys[1 << i], Random64[768 + i]);
  // TKeyWalk relies on this: it XORs in one key for the rights lost instead of taking out the old
  // set and adding the new one.
  for (int a = 0; a < 16; ++a)
    for (int b = 0; b < 16; ++b)
      EXPECT_EQ(CastleKeys[a ^ b], CastleKeys[a] ^ CastleKeys[b]) << a << " " << b;
}

// Keeps a position key the way the board does: the move's HashDelta, the keys of the castling rights
// lost and the en-passant file keys.
struct TKeyWalk
{
  std::uint64_t Key;
  std::uint8_t Rights = 15;
  int EPFile = -1;

  void Play(std::uint16_t move, int newEPFile = -1)
  {
    ASSERT_NE(move, 0);
    const TMoveRecord& r = MoveTable[move];
    if (EPFile >= 0)
      Key ^= EPKeys[EPFile];
    const std::uint8_t rights = Rights & r.CastlingMask;
    // The XOR of old and new rights leaves the lost ones: from 15 to 12 it is 3, so CastleKeys[3]
    // goes in. With nothing lost, CastleKeys[0] is 0 and changes nothing.
    Key ^= r.HashDelta ^ CastleKeys[Rights ^ rights];
    Rights = rights;
    EPFile = newEPFile;
    if (EPFile >= 0)
      Key ^= EPKeys[EPFile];
  }
};

static std::uint64_t StartPositionKey()
{
  static constexpr std::uint8_t backRank[8] = {WhiteRook, WhiteKnight, WhiteBishop, WhiteQueen,
                                               WhiteKing, WhiteBishop, WhiteKnight, WhiteRook};
  std::uint64_t key = 0;
  for (int f = 0; f < 8; ++f)
  {
    key ^= PieceKeys[backRank[f]][f] ^ PieceKeys[WhitePawn][8 + f];
    key ^= PieceKeys[backRank[f] + BlackPieceBit][56 + f] ^ PieceKeys[BlackPawn][48 + f];
  }
  // White is to move at the start, and SideKey is part of the key on White's turn.
  return key ^ CastleKeys[15] ^ SideKey;
}

TEST(PolyglotKeys, PublishedKeys)
{
  SetCastlingFiles(0, 4, 7);
  TKeyWalk w{StartPositionKey()};
  EXPECT_EQ(w.Key, 0x463B96181691FC9Cull);
  w.Play(DoublePushLookup[White][e4]);
  EXPECT_EQ(w.Key, 0x823C9B50FD114196ull);
  w.Play(DoublePushLookup[Black][d5]);
  EXPECT_EQ(w.Key, 0x0756B94461C50FB0ull);
  w.Play(PawnPushLookup[White][e5]);
  // File 5 is passed because the white pawn on e5 can take on f6. The double pushes before it had
  // no enemy pawn beside them and pass none.
  w.Play(DoublePushLookup[Black][f5], 5);
  EXPECT_EQ(w.Key, 0x22A48B5A8E47FF78ull);
  w.Play(QuietMoveLookup[White][King][e1][e2]);
  EXPECT_EQ(w.Key, 0x652A607CA3F242C1ull);
  EXPECT_EQ(w.Rights, 12);
  w.Play(QuietMoveLookup[Black][King][e8][f7]);
  EXPECT_EQ(w.Key, 0x00FDD303C946BDD9ull);
  EXPECT_EQ(w.Rights, 0);

  TKeyWalk v{StartPositionKey()};
  v.Play(DoublePushLookup[White][a4]);
  v.Play(DoublePushLookup[Black][b5]);
  v.Play(DoublePushLookup[White][h4]);
  v.Play(PawnPushLookup[Black][b4]);
  v.Play(DoublePushLookup[White][c4], 2);
  EXPECT_EQ(v.Key, 0x3C8123EA7B067637ull);
  v.Play(EnPassantLookup[Black][1][2]);
  v.Play(QuietMoveLookup[White][Rook][a1][a3]);
  EXPECT_EQ(v.Key, 0x5C3F9B829B279560ull);
  // The rook leaving a1 clears bit 1 alone, 15 to 13, where the king leaving e1 cleared bits 0 and
  // 1.
  EXPECT_EQ(v.Rights, 13);
}
