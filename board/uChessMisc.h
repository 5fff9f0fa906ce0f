#pragma once

#include <cstdint>

// Square arithmetic for the start-up table builders; hot code writes the same expressions in place.

// Vertical mirror: rank 1 becomes rank 8, files kept.
constexpr std::uint64_t FlipBitboard(std::uint64_t b)
{
  return __builtin_bswap64(b);
}

constexpr std::uint8_t FileOf(int square)
{
  return static_cast<std::uint8_t>(square & 7);
}

constexpr std::uint8_t RankOf(int square)
{
  return static_cast<std::uint8_t>((square >> 3) & 7);
}

// The bit number wraps modulo 64, so a caller that strays off the board never shifts by more than 63.
constexpr std::uint64_t SquareBit(int rank, int file)
{
  return std::uint64_t{1} << ((rank * 8 + file) & 63);
}

// The square's name, file letter and rank digit, into out[0] and out[1].
inline void WriteSquareName(char* out, int square)
{
  out[0] = static_cast<char>('a' + (square & 7));
  out[1] = static_cast<char>('1' + (square >> 3));
}
