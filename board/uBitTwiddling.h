#pragma once

#include <bit>
#include <cstdint>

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
