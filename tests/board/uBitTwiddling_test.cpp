/*
 * Checks the bitboard helpers on sets of named squares, with a1 as bit 0 and h8 as bit 63, so both
 * ends of the 64-bit word are exercised.
 */
#include <gtest/gtest.h>

#include "board/uBitTwiddling.h"
#include "board/uChessMisc.h"
#include "tests/board/SquareNames.h"

TEST(BitTwiddling, PopCountAndFirstSquare)
{
  EXPECT_EQ(PopCount(0), 0);
  EXPECT_EQ(PopCount(~0ull), 64);
  EXPECT_EQ(PopCount(Bits({a1, e4, h8})), 3);
  EXPECT_EQ(FirstSquare(Bits({h8})), 63);
  EXPECT_EQ(FirstSquare(Bits({c3, h8})), c3);
}

TEST(BitTwiddling, PopFirstSquareClearsOnlyThatBit)
{
  std::uint64_t b = Bits({h8});
  EXPECT_EQ(PopFirstSquare(b), 63);
  EXPECT_EQ(b, 0u);

  b = Bits({a1, h8});
  EXPECT_EQ(PopFirstSquare(b), 0);
  EXPECT_EQ(b, Bits({h8}));

  // A loop visits every member once, lowest first.
  b = Bits({b2, d4, g7, h8});
  int visited[4], n = 0;
  while (b)
    visited[n++] = PopFirstSquare(b);
  // Must stop the test on a mismatch: with fewer pops, the reads below would hit unset slots.
  ASSERT_EQ(n, 4);
  EXPECT_EQ(visited[0], b2);
  EXPECT_EQ(visited[1], d4);
  EXPECT_EQ(visited[2], g7);
  EXPECT_EQ(visited[3], h8);
}

TEST(ChessMisc, FlipAndSquareArithmetic)
{
  EXPECT_EQ(FlipBitboard(Bits({a1})), Bits({a8}));
  EXPECT_EQ(FlipBitboard(Bits({h2})), Bits({h7}));
  EXPECT_EQ(FlipBitboard(0xFFull), 0xFF00000000000000ull);
  // All eight bytes differ, so a flip that lost or duplicated a rank could not restore x.
  const std::uint64_t x = 0x0123456789ABCDEFull;
  EXPECT_EQ(FlipBitboard(FlipBitboard(x)), x);

  EXPECT_EQ(FileOf(63), 7);
  EXPECT_EQ(RankOf(63), 7);
  EXPECT_EQ(FileOf(e4), 4);
  EXPECT_EQ(RankOf(e4), 3);
  EXPECT_EQ(SquareBit(7, 7), Bits({h8}));
  EXPECT_EQ(SquareBit(0, 0), Bits({a1}));
  // Shows that rank comes first: 3 * 8 + 4 = 28 is e4, while the two corners above read the same
  // either way.
  EXPECT_EQ(SquareBit(3, 4), Bits({e4}));
}
