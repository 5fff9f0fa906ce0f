#include "search/uChessHistory.h"

#include <cstring>

namespace {

// The codes of real pieces; 0 (castling, and empty), 7, 8 and 15 are not among them.
constexpr std::uint8_t PieceCodes[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};

} // namespace

void TChessHistory::Clear()
{
  std::memset(History, 0, sizeof(History));
}

void TChessHistory::Randomize()
{
  for (std::uint8_t piece : PieceCodes)
    std::memset(History[piece], 0, sizeof(History[piece]));
}

void TChessHistory::Decay()
{
  // Counters are never negative, so halving by division equals rounding toward zero.
  for (std::uint8_t piece : PieceCodes)
    for (std::int64_t& counter : History[piece])
      counter /= 2;
}
