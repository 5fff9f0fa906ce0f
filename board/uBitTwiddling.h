#pragma once

#include <bit>
#include <cstdint>

// The bit of square 0..63.
constexpr std::uint64_t Bit(int ASquare)
{
  return std::uint64_t{1} << ASquare;
}

constexpr std::uint64_t FileA = 0x0101010101010101ULL;
constexpr std::uint64_t FileH = 0x8080808080808080ULL;
constexpr std::uint64_t Rank1 = 0x00000000000000FFULL;
constexpr std::uint64_t Rank3 = 0x0000000000FF0000ULL;
constexpr std::uint64_t Rank6 = 0x0000FF0000000000ULL;
constexpr std::uint64_t Rank8 = 0xFF00000000000000ULL;

// The leaves of every bitboard loop; each compiles to one or two instructions (popcnt, tzcnt/bsf, blsr).

inline int PopCount(std::uint64_t b)
{
  return std::popcount(b);
}

// b must not be empty.
inline int FirstSquare(std::uint64_t b)
{
  return std::countr_zero(b);
}

// b must not be empty; clears the bit it returns so a loop needs no second statement.
inline int PopFirstSquare(std::uint64_t& b)
{
  const int s = std::countr_zero(b);
  b &= b - 1;
  return s;
}
