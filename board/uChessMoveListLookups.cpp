/*
 * Inverts the move table, so that a generator can go from squares and pieces to a move number
 * without searching. BuildMoveLookups passes once over the finished records and files each number
 * under the fields that identify it within its move type. Slots no record claims keep the zero
 * from ClearMoveLookups, which reads as NoMove, so clearing must come before building.
 */
#include <cstring>

#include "board/uChessConstants.h"
#include "board/uChessMoveList.h"

// The move lookups: from what a generator knows about a move to its number.

std::uint16_t QuietMoveLookup[2][8][64][64];
std::uint16_t PawnPushLookup[2][64];
std::uint16_t DoublePushLookup[2][64];
std::uint16_t CaptureLookup[8][64][64][16];
std::uint16_t PawnCaptureLookup[64][64][16];
std::uint16_t PromotionLookup[64][16];
std::uint16_t PromotionCaptureLookup[64][64][16][16];
std::uint16_t EnPassantLookup[2][8][8];

void ClearMoveLookups()
{
  // Record 0 is reset too, so that a failed lookup leads to a blank record.
  MoveTable[0] = TMoveRecord{};
  std::memset(QuietMoveLookup, 0, sizeof(QuietMoveLookup));
  std::memset(PawnPushLookup, 0, sizeof(PawnPushLookup));
  std::memset(DoublePushLookup, 0, sizeof(DoublePushLookup));
  std::memset(CaptureLookup, 0, sizeof(CaptureLookup));
  std::memset(PawnCaptureLookup, 0, sizeof(PawnCaptureLookup));
  std::memset(PromotionLookup, 0, sizeof(PromotionLookup));
  std::memset(PromotionCaptureLookup, 0, sizeof(PromotionCaptureLookup));
  std::memset(EnPassantLookup, 0, sizeof(EnPassantLookup));
}

static int ColourOf(TChessMoveType t)
{
  // Relies on the enum listing the black types after the white ones. Blank and null moves count as
  // white, but no lookup stores them.
  return t >= mtBlackPawnMove ? Black : White;
}

void BuildMoveLookups()
{
  for (int n = 0; n < MoveTableSize; ++n)
  {
    const TMoveRecord& r = MoveTable[n];
    const auto number = static_cast<std::uint16_t>(n);
    const int colour = ColourOf(r.MoveType);
    switch (r.MoveType)
    {
      case mtWhitePawnMove:
      // The target square is enough, since one colour can push to it from only one square.
      case mtBlackPawnMove: PawnPushLookup[colour][r.ToSquare] = number; break;
      case mtWhiteDoublePawnMove:
      case mtBlackDoublePawnMove: DoublePushLookup[colour][r.ToSquare] = number; break;
      case mtWhitePawnCapture:
      // No colour index is needed: a captured code of 9..13 means a white pawn took, 1..5 a black
      // one.
      case mtBlackPawnCapture: PawnCaptureLookup[r.FromSquare][r.ToSquare][r.Captured] = number; break;
      case mtWhitePawnPromote:
      case mtBlackPawnPromote: PromotionLookup[r.ToSquare][r.PromotedTo] = number; break;
      case mtWhitePawnPromoteCapture:
      case mtBlackPawnPromoteCapture:
        PromotionCaptureLookup[r.FromSquare][r.ToSquare][r.Captured][r.PromotedTo] = number;
        break;
      case mtWhiteEnPassant:
      // Colour fixes both ranks, so files suffice: e5 takes d6 goes to [0][4][3].
      case mtBlackEnPassant: EnPassantLookup[colour][r.FromSquare & 7][r.ToSquare & 7] = number; break;
      case mtWhiteKnightMove:
      case mtWhiteBishopMove:
      case mtWhiteRookMove:
      case mtWhiteQueenMove:
      case mtWhiteKingMove:
      case mtBlackKnightMove:
      case mtBlackBishopMove:
      case mtBlackRookMove:
      case mtBlackQueenMove:
      case mtBlackKingMove: QuietMoveLookup[colour][r.Piece & 7][r.FromSquare][r.ToSquare] = number; break;
      case mtWhiteKnightCapture:
      case mtWhiteBishopCapture:
      case mtWhiteRookCapture:
      case mtWhiteQueenCapture:
      case mtWhiteKingCapture:
      case mtBlackKnightCapture:
      case mtBlackBishopCapture:
      case mtBlackRookCapture:
      case mtBlackQueenCapture:
      case mtBlackKingCapture: CaptureLookup[r.Piece & 7][r.FromSquare][r.ToSquare][r.Captured] = number; break;
      default: // blank, null move, castlings
        break;
    }
  }
}
