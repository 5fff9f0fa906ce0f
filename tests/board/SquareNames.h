/*
 * Numbers squares rank by rank, zero-based rank * 8 + file, and packs lists of them into 64-bit
 * sets.
 */
#pragma once

#include <initializer_list>

// Square numbers by name for the board tests: a1 = 0 .. h8 = 63.
enum TestSquare : int
{
  a1,
  b1,
  c1,
  d1,
  e1,
  f1,
  g1,
  h1,
  a2,
  b2,
  c2,
  d2,
  e2,
  f2,
  g2,
  h2,
  a3,
  b3,
  c3,
  d3,
  e3,
  f3,
  g3,
  h3,
  a4,
  b4,
  c4,
  d4,
  e4,
  f4,
  g4,
  h4,
  a5,
  b5,
  c5,
  d5,
  e5,
  f5,
  g5,
  h5,
  a6,
  b6,
  c6,
  d6,
  e6,
  f6,
  g6,
  h6,
  a7,
  b7,
  c7,
  d7,
  e7,
  f7,
  g7,
  h7,
  a8,
  b8,
  c8,
  d8,
  e8,
  f8,
  g8,
  h8,
};

// Bits({a1, c1, a2}) is 1 + 4 + 256 = 261; repeats change nothing, and squares must be 0 to 63.
constexpr unsigned long long Bits(std::initializer_list<int> squares)
{
  unsigned long long b = 0;
  for (int s : squares)
    b |= 1ull << s;
  return b;
}
