/*
 * Compares the magic slider lookups with the slow attack functions for every subset of each
 * square's mask, then pins mask sizes, some masks and multipliers, and a few attack sets. The slow
 * functions are the reference, so they are also run with pieces outside the mask to show that
 * those don't matter.
 */
#include <gtest/gtest.h>

#include "board/uBitTwiddling.h"
#include "board/uChessMagics.h"
#include "tests/board/SquareNames.h"

// Deterministic noise for the occupancy outside the masks.
static std::uint64_t Scramble(std::uint64_t x)
{
  // Each shift-xor and each multiplication by an odd constant can be undone, so different inputs
  // give different noise, and a failing case repeats on every run.
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

TEST(Magics, EveryOccupancyMatchesTheWalker)
{
  for (int s = 0; s < 64; ++s)
  {
    const std::uint64_t rookMask = RookMagics[s].Mask;
    // A mask of n squares has 2^n subsets: 4096 for the rook on a1, whose mask has 12.
    for (int i = 0; i < (1 << PopCount(rookMask)); ++i)
    {
      const std::uint64_t occ = IndexToOccupancy(rookMask, i);
      const std::uint64_t expected = SlowRookAttacks(s, occ);
      ASSERT_EQ(RookAttacks(s, occ), expected) << "rook square " << s << " subset " << i;
      // Pieces outside the mask (the edge and the rook's own square) never change the result.
      const std::uint64_t noise = (Scramble(s * 4096 + i) & ~rookMask) | (1ull << s);
      // No rook mask has more than 12 squares, so i stays below 4096 and the noise seed s * 4096 +
      // i is different for each case.
      ASSERT_EQ(RookAttacks(s, occ | noise), expected) << "rook square " << s << " subset " << i;
      ASSERT_EQ(SlowRookAttacks(s, occ | noise), expected);
    }
    const std::uint64_t bishopMask = BishopMagics[s].Mask;
    for (int i = 0; i < (1 << PopCount(bishopMask)); ++i)
    {
      const std::uint64_t occ = IndexToOccupancy(bishopMask, i);
      const std::uint64_t expected = SlowBishopAttacks(s, occ);
      ASSERT_EQ(BishopAttacks(s, occ), expected) << "bishop square " << s << " subset " << i;
      // At most 9 mask squares keep i below 512, and the complement turns the seeds into huge
      // numbers that no rook case uses.
      const std::uint64_t noise = (Scramble(~(s * 512ull + i)) & ~bishopMask) | (1ull << s);
      ASSERT_EQ(BishopAttacks(s, occ | noise), expected) << "bishop square " << s << " subset " << i;
      ASSERT_EQ(SlowBishopAttacks(s, occ | noise), expected);
    }
  }
}

TEST(Magics, MasksFollowTheRules)
{
  for (int s = 0; s < 64; ++s)
  {
    EXPECT_EQ(RookMagics[s].Mask, RookMask(s)) << s;
    EXPECT_EQ(BishopMagics[s].Mask, BishopMask(s)) << s;
    const bool corner = s == a1 || s == h1 || s == a8 || s == h8;
    const bool edge = (s & 7) == 0 || (s & 7) == 7 || s < 8 || s >= 56;
    // The last square of a ray is left out, since a piece there can't shorten the attack: d4 loses
    // 4 of 14 squares, a4 loses 3 and a1 loses 2. The corner is tested first because it also
    // counts as an edge.
    EXPECT_EQ(PopCount(RookMask(s)), corner ? 12 : edge ? 11 : 10) << s;
  }
  EXPECT_EQ(PopCount(BishopMask(a1)), 6);
  EXPECT_EQ(PopCount(BishopMask(h8)), 6);
  for (int s : {d4, e4, d5, e5})
    EXPECT_EQ(PopCount(BishopMask(s)), 9);
}

TEST(Magics, FixedRows)
{
  struct Row
  {
    int square;
    std::uint64_t rookMask, rookMagic, bishopMask, bishopMagic;
  };
  // Another multiplier could pass the exhaustive test as well; these rows fix the exact values.
  constexpr Row rows[] = {
      {a1, 0x000101010101017Eull, 0xDD80008020904000ull, 0x0040201008040200ull, 0x0001080808040440ull},
      {h1, 0x008080808080807Eull, 0x9080042141000080ull, 0x0002040810204000ull, 0x0002040202206000ull},
      {d4, 0x0008080876080800ull, 0x0006482C24081000ull, 0x0040221400142200ull, 0x0026480000820040ull},
      {h8, 0x7E80808080808000ull, 0x00004100840041A6ull, 0x0040201008040200ull, 0x0091004208010100ull},
  };
  for (const Row& r : rows)
  {
    EXPECT_EQ(RookMagics[r.square].Mask, r.rookMask) << r.square;
    EXPECT_EQ(RookMagics[r.square].Magic, r.rookMagic) << r.square;
    EXPECT_EQ(BishopMagics[r.square].Mask, r.bishopMask) << r.square;
    EXPECT_EQ(BishopMagics[r.square].Magic, r.bishopMagic) << r.square;
  }
}

TEST(Magics, AttackSets)
{
  const std::uint64_t a1Rook = Bits({a2, a3, a4, a5, a6, a7, a8, b1, c1, d1, e1, f1, g1, h1});
  EXPECT_EQ(RookAttacks(a1, 0), a1Rook);
  EXPECT_EQ(RookAttacks(a1, Bits({a2})), Bits({a2, b1, c1, d1, e1, f1, g1, h1}));
  EXPECT_EQ(PopCount(BishopAttacks(d4, 0)), 13);
  const std::uint64_t diagonal = Bits({b2, c3, d4, e5, f6, g7, h8});
  EXPECT_EQ(BishopAttacks(a1, 0), diagonal);
  EXPECT_EQ(BishopAttacks(a1, Bits({h8})), diagonal);
  EXPECT_EQ(BishopAttacks(a1, Bits({c3, h8})), Bits({b2, c3}));
  // Blockers of either colour end a line and are included.
  EXPECT_EQ(RookAttacks(e4, Bits({e6, c4, e2, g4})), Bits({e5, e6, d4, c4, e3, e2, f4, g4}));
  // None of the four blockers stands on a diagonal of e4, so the bishop part equals that of an
  // empty board.
  EXPECT_EQ(QueenAttacks(e4, Bits({e6, c4, e2, g4})), RookAttacks(e4, Bits({e6, c4, e2, g4})) | BishopAttacks(e4, 0));
  EXPECT_EQ(PopCount(QueenAttacks(d4, 0)), 27);
}
