#pragma once

#include <array>
#include <cstdint>

// Fixed-shift magic bitboards: every rook square uses a 12-bit index (shift 52) and every bishop square a
// 9-bit one (shift 55), so the lookup needs no per-square shift. Squares whose masks have fewer bits use
// only part of their slots.

struct TMagic
{
  std::uint64_t Mask;  // relevant occupancy: the slider's lines without the board edge and the square
  std::uint64_t Magic; // multiplier, collision-free for every subset of Mask
};

inline constexpr int RookMagicShift = 52;
inline constexpr int BishopMagicShift = 55;

// Constant tables found by tools/MagicSearch.cpp (board/uChessMagicTable.cpp).
extern const std::array<TMagic, 64> RookMagics;
extern const std::array<TMagic, 64> BishopMagics;

// The attack tables, filled by InitMagics and read-only afterwards. Indexing gives the raw table
// (RookAttacks[s][index]); calling gives the attack set of square s under occupancy occ: every square up
// to and including the first occupied one in each direction, never s itself.
struct TRookAttackTable
{
  std::uint64_t Table[64][4096];

  std::uint64_t* operator[](int s) { return Table[s]; }
  const std::uint64_t* operator[](int s) const { return Table[s]; }
  std::uint64_t operator()(int s, std::uint64_t occ) const
  {
    return Table[s][((occ & RookMagics[s].Mask) * RookMagics[s].Magic) >> RookMagicShift];
  }
};

struct TBishopAttackTable
{
  std::uint64_t Table[64][512];

  std::uint64_t* operator[](int s) { return Table[s]; }
  const std::uint64_t* operator[](int s) const { return Table[s]; }
  std::uint64_t operator()(int s, std::uint64_t occ) const
  {
    return Table[s][((occ & BishopMagics[s].Mask) * BishopMagics[s].Magic) >> BishopMagicShift];
  }
};

extern TRookAttackTable RookAttacks;
extern TBishopAttackTable BishopAttacks;

inline std::uint64_t QueenAttacks(int s, std::uint64_t occ)
{
  return RookAttacks(s, occ) | BishopAttacks(s, occ);
}

// The subset of Mask holding its j-th lowest bit exactly when bit j of Index is set.
std::uint64_t IndexToOccupancy(std::uint64_t Mask, int Index);
std::uint64_t RookMask(int square);
std::uint64_t BishopMask(int square);
// Square-by-square walkers: the reference the tables are built from.
std::uint64_t SlowRookAttacks(int square, std::uint64_t Occupancy);
std::uint64_t SlowBishopAttacks(int square, std::uint64_t Occupancy);

void InitMagics();
