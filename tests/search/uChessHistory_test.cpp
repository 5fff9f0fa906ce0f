/*
 * Pins down a table of 64-bit counters indexed by piece and destination square. The tests look up
 * a move number in MoveTable, feed its piece and square to Update or write the counter directly,
 * and read it back through MoveScore. Sum adds up the whole table, which exposes a counter changed
 * by mistake.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "board/uChessMoveList.h"
#include "search/uChessHistory.h"

namespace {

// Matches quiet moves only, since a record with a capture or a promotion is passed over. Callers
// assert on NoMove before they use the result as an index.
std::uint16_t FindMove(std::uint8_t APiece, std::uint8_t AFrom, std::uint8_t ATo)
{
  for (int n = 6; n < MoveTableSize; ++n)
  {
    const TMoveRecord& r = MoveTable[n];
    if (r.Piece == APiece && r.FromSquare == AFrom && r.ToSquare == ATo && r.Captured == 0 && r.PromotedTo == 0)
      return static_cast<std::uint16_t>(n);
  }
  return NoMove;
}

constexpr std::uint8_t WhiteKnight = 2, BlackQueen = 13;
// Squares count from a1 = 0 along each rank, so c3 is 2 * 8 + 2 = 18 and d8 is 7 * 8 + 3 = 59.
constexpr std::uint8_t C3 = 18, E4 = 28, D8 = 59, D1 = 3;

std::int64_t Sum(const TChessHistory& AHistory)
{
  std::int64_t sum = 0;
  for (const auto& row : AHistory.History)
    for (std::int64_t counter : row)
      sum += counter;
  return sum;
}

} // namespace

TEST(History, CreatedZeroOverAnyMemory)
{
  alignas(TChessHistory) unsigned char memory[sizeof(TChessHistory)];
  std::memset(memory, 0xAB, sizeof(memory));
  // Written without parentheses, because value-initialization could zero the memory by itself and
  // hide a constructor that does not.
  const TChessHistory* h = new (memory) TChessHistory;
  EXPECT_EQ(Sum(*h), 0);
  h->~TChessHistory();
}

TEST(History, CutOffBonusIsTheSquaredDepth)
{
  TChessHistory h;
  const std::uint16_t knightToE4 = FindMove(WhiteKnight, C3, E4);
  ASSERT_NE(knightToE4, NoMove);
  const TMoveRecord& knight = MoveTable[knightToE4];
  h.Update(knight.Piece, knight.ToSquare, 3);
  EXPECT_EQ(h.History[WhiteKnight][E4], 9);
  EXPECT_EQ(h.MoveScore(knightToE4), 9);

  // All four castling moves carry piece 0 and square 0, so they share one counter.
  const TMoveRecord& castle = MoveTable[WhiteCastleKingsideMove];
  h.Update(castle.Piece, castle.ToSquare, 2);
  EXPECT_EQ(h.History[0][0], 4);
  for (std::uint16_t m :
       {WhiteCastleKingsideMove, WhiteCastleQueensideMove, BlackCastleKingsideMove, BlackCastleQueensideMove})
    EXPECT_EQ(h.MoveScore(m), 4) << m;

  // 255 * 255 = 65025 does not fit a signed 16-bit value, so the bonus must be widened before it
  // is added to the 9 already there.
  h.Update(WhiteKnight, E4, 255);
  EXPECT_EQ(h.History[WhiteKnight][E4], 9 + 65025);
  EXPECT_EQ(Sum(h), 9 + 65025 + 4);
}

TEST(History, MoveScoreIsTheLowThirtyTwoBits)
{
  TChessHistory h;
  const std::uint16_t queenToD1 = FindMove(BlackQueen, D8, D1);
  ASSERT_NE(queenToD1, NoMove);
  h.History[BlackQueen][D1] = (std::int64_t{1} << 32) + 5;
  EXPECT_EQ(h.MoveScore(queenToD1), 5);
  h.History[BlackQueen][D1] = 0x80000000LL; // bit 31 makes the low half negative
  EXPECT_EQ(h.MoveScore(queenToD1), -2147483647 - 1);
}

TEST(History, DecayHalvesThePieceRowsOnly)
{
  TChessHistory h;
  // An odd value shows the rounding: 7 halves to 3, and the 1 set below halves to 0.
  for (int piece = 0; piece < 16; ++piece)
    for (int square = 0; square < 64; ++square)
      h.History[piece][square] = 7;
  h.History[WhiteKnight][E4] = 1;
  h.History[0][0] = 100;
  h.Decay();
  EXPECT_EQ(h.History[WhiteKnight][E4], 0);
  EXPECT_EQ(h.History[0][0], 100);
  for (int piece = 0; piece < 16; ++piece)
  {
    const bool realPiece = piece != 0 && piece != 7 && piece != 8 && piece != 15;
    EXPECT_EQ(h.History[piece][40], realPiece ? 3 : 7) << piece;
  }
}

TEST(History, RandomizeZeroesThePieceRowsAndClearZeroesAll)
{
  TChessHistory h;
  for (int piece = 0; piece < 16; ++piece)
    h.History[piece][12] = 50;
  h.Randomize();
  for (int piece = 0; piece < 16; ++piece)
  {
    // Rows 0, 7, 8 and 15 keep their 50, so the table still sums to 200 when Clear is called.
    const bool realPiece = piece != 0 && piece != 7 && piece != 8 && piece != 15;
    EXPECT_EQ(h.History[piece][12], realPiece ? 0 : 50) << piece;
  }
  h.Clear();
  EXPECT_EQ(Sum(h), 0);
}
