/*
 * Builds the rook and bishop attack tables that sliding-piece lookups read. For each square
 * InitMagics spells out every subset of the relevance mask, walks the lines for the true attack
 * set and stores it in the slot given by multiply and shift. The tables' call operators compute
 * the same slot from a live occupancy, so RookMask and BishopMask must agree with the Mask fields
 * of the magics, and InitMagics must run before the first lookup.
 */
#include "board/uChessMagics.h"

#include <cstring>

#include "board/uBitTwiddling.h"
#include "board/uChessMisc.h"

TRookAttackTable RookAttacks;
TBishopAttackTable BishopAttacks;

std::uint64_t IndexToOccupancy(std::uint64_t Mask, int Index)
{
  // Squares are taken lowest first: a mask of bits 1, 4 and 6 with Index 5 (binary 101) gives bits
  // 1 and 6.
  std::uint64_t occ = 0;
  const int n = PopCount(Mask);
  for (int j = 0; j < n; ++j)
  {
    const int s = PopFirstSquare(Mask);
    if (Index & (1 << j))
      occ |= std::uint64_t{1} << s;
  }
  return occ;
}

std::uint64_t RookMask(int square)
{
  const int rank = RankOf(square), file = FileOf(square);
  std::uint64_t m = 0;
  // Edge squares are left out because a blocker there cannot shorten the attack. From a1 this
  // leaves a2..a7 and b1..g1, the full 12 bits; from d4 only 10.
  for (int r = 1; r <= 6; ++r)
    if (r != rank)
      m |= SquareBit(r, file);
  for (int f = 1; f <= 6; ++f)
    if (f != file)
      m |= SquareBit(rank, f);
  return m;
}

std::uint64_t BishopMask(int square)
{
  const int rank = RankOf(square), file = FileOf(square);
  std::uint64_t m = 0;
  for (int r = 1; r <= 6; ++r)
    for (int f = 1; f <= 6; ++f)
      if (r != rank && (r - rank == f - file || r - rank == file - f))
        m |= SquareBit(r, f);
  return m;
}

static std::uint64_t WalkLines(int square, std::uint64_t Occupancy, const int (&dirs)[4][2])
{
  std::uint64_t a = 0;
  for (const auto& d : dirs)
  {
    int r = RankOf(square) + d[0], f = FileOf(square) + d[1];
    while (r >= 0 && r < 8 && f >= 0 && f < 8)
    {
      const std::uint64_t b = SquareBit(r, f);
      a |= b;
      // The blocker's square is already in the set, as it may be a capture.
      if (Occupancy & b)
        break;
      r += d[0];
      f += d[1];
    }
  }
  return a;
}

std::uint64_t SlowRookAttacks(int square, std::uint64_t Occupancy)
{
  static constexpr int dirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  return WalkLines(square, Occupancy, dirs);
}

std::uint64_t SlowBishopAttacks(int square, std::uint64_t Occupancy)
{
  static constexpr int dirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  return WalkLines(square, Occupancy, dirs);
}

void InitMagics()
{
  for (int s = 0; s < 64; ++s)
  {
    std::memset(RookAttacks[s], 0, sizeof(RookAttacks.Table[s]));
    std::memset(BishopAttacks[s], 0, sizeof(BishopAttacks.Table[s]));

    std::uint64_t mask = RookMask(s);
    int n = PopCount(mask);
    for (int i = 0; i < (1 << n); ++i)
    {
      const std::uint64_t occ = IndexToOccupancy(mask, i);
      RookAttacks[s][(occ * RookMagics[s].Magic) >> RookMagicShift] = SlowRookAttacks(s, occ);
    }

    mask = BishopMask(s);
    n = PopCount(mask);
    for (int i = 0; i < (1 << n); ++i)
    {
      const std::uint64_t occ = IndexToOccupancy(mask, i);
      BishopAttacks[s][(occ * BishopMagics[s].Magic) >> BishopMagicShift] = SlowBishopAttacks(s, occ);
    }
  }
}
