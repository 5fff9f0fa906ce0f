/*
 * Checks the process-wide table of numbered moves, the lookups that lead from squares and pieces
 * back to those numbers, and the castling setup that rewrites part of the table. Numbers 0 and 1
 * are blank, 2 to 5 are the castlings, and ordinary moves start at 6. SetCastlingFiles changes the
 * castle records, the castling moves and the rights masks of ordinary moves, so tests that call it
 * share a fixture that puts the standard files back. Whether castling is written as king to target
 * or king to rook is a separate switch.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "board/uBitTwiddling.h"
#include "board/uChessBoard.h"
#include "board/uChessConstants.h"
#include "board/uChessMoveList.h"
#include "board/uPolyglotHash.h"
#include "tests/board/SquareNames.h"

namespace {

// One expected record; 0 in captured or promoted means that the move does neither.
struct RecordCase
{
  int number;
  std::uint8_t piece, from, to, captured, promoted;
  const char* text;
};

// Every castling test leaves the process-wide setup as start-up built it.
class CastlingSetupTest : public ::testing::Test
{
protected:
  // The files are set before a test as well as after it, so a test doesn't depend on what ran
  // earlier in the process.
  void SetUp() override { SetCastlingFiles(0, 4, 7); }
  void TearDown() override { SetCastlingFiles(0, 4, 7); }
};

// The rights a move keeps, derived from the castle records: touching a castling's king or rook start
// square loses that castling.
std::uint8_t MaskFromCastleInfo(const TMoveRecord& r)
{
  // Bit i belongs to CastleInfo[i]: white king side, white queen side, black king side, black
  // queen side. A king leaving e1 matches records 0 and 1, so lost is 3 and the mask kept is 15 ^
  // 3 = 12.
  std::uint8_t lost = 0;
  for (int i = 0; i < 4; ++i)
  {
    const TCastleInfo& c = CastleInfo[i];
    // The target counts too, because a capture on a rook's start square ends that castling: b7xa8
    // loses bit 3 and keeps 7.
    for (int s : {int(r.FromSquare), int(r.ToSquare)})
      if (s == c.KingFrom || s == c.RookFrom)
        lost |= 1 << i;
  }
  return lost ^ 15;
}

void ExpectMasksMatchCastleInfo()
{
  // The castlings are left out because their records hold no squares: both fields are 0, which
  // would read as a1 and give 13 in the standard setup instead of 12 or 3.
  for (int n = 6; n < MoveTableSize; ++n)
    ASSERT_EQ(MoveTable[n].CastlingMask, MaskFromCastleInfo(MoveTable[n])) << "move " << n;
}

} // namespace

TEST(MoveTable, BlocksAreNumberedInOrder)
{
  // A block allows one range of move types for each colour; blocks of a single colour simply
  // repeat their range.
  struct Block
  {
    int first, last;
    TChessMoveType lowW, highW, lowB, highB;
  };
  // The sizes follow from the geometry. There are 336 knight steps on the board, and each has 12
  // records: a quiet move and five captures for both colours, 4032 in all. The 896 rook pairs
  // carry 24 each, for rook and queen, which gives 21504. En passant has 14 per colour, two for
  // each inner file and one for a and h.
  const Block blocks[] = {
      {6, 659, mtWhitePawnMove, mtWhitePawnPromoteCapture, mtWhitePawnMove, mtWhitePawnPromoteCapture},
      {660, 673, mtWhiteEnPassant, mtWhiteEnPassant, mtWhiteEnPassant, mtWhiteEnPassant},
      {674, 1355, mtBlackPawnMove, mtBlackPawnPromoteCapture, mtBlackPawnMove, mtBlackPawnPromoteCapture},
      {1356, 1369, mtBlackEnPassant, mtBlackEnPassant, mtBlackEnPassant, mtBlackEnPassant},
      {1370, 5401, mtWhiteKnightMove, mtWhiteKnightCapture, mtBlackKnightMove, mtBlackKnightCapture},
      {5402, 10441, mtWhiteKingMove, mtWhiteKingCapture, mtBlackKingMove, mtBlackKingCapture},
      {10442, 31945, mtWhiteRookMove, mtWhiteQueenCapture, mtBlackRookMove, mtBlackQueenCapture},
      {31946, 45385, mtWhiteBishopMove, mtWhiteQueenCapture, mtBlackBishopMove, mtBlackQueenCapture},
  };
  EXPECT_EQ(MoveTableSize, 45386);
  for (const Block& b : blocks)
    for (int n = b.first; n <= b.last; ++n)
    {
      const TChessMoveType t = MoveTable[n].MoveType;
      ASSERT_TRUE((t >= b.lowW && t <= b.highW) || (t >= b.lowB && t <= b.highB)) << "move " << n;
    }
  // The slider blocks hold the rook or bishop records, then the queen's, for every pair of squares.
  EXPECT_EQ(MoveTable[10442].Piece, WhiteRook);
  // The rook's 12 records for a1b1 come first, six for each colour, so the queen's begin at 10442
  // + 12.
  EXPECT_EQ(MoveTable[10454].Piece, WhiteQueen);
  EXPECT_EQ(MoveTable[31945].Piece, BlackQueen);
  EXPECT_EQ(MoveTable[31946].Piece, WhiteBishop);
}

TEST(MoveTable, KnownNumbers)
{
  // These numbers are fixed points inside the blocks: inserting or reordering records would shift
  // them. The four promotions of one push stand together, from the knight at 404 to the queen at
  // 407.
  const RecordCase cases[] = {
      {6, WhitePawn, a2, a3, 0, 0, "a2a3"},
      {7, WhitePawn, a2, a4, 0, 0, "a2a4"},
      {49, WhitePawn, e2, e3, 0, 0, "e2e3"},
      {50, WhitePawn, e2, e4, 0, 0, "e2e4"},
      {404, WhitePawn, a7, a8, 0, WhiteKnight, "a7a8n"},
      {407, WhitePawn, a7, a8, 0, WhiteQueen, "a7a8q"},
      {659, WhitePawn, h7, g8, BlackQueen, WhiteQueen, "h7g8q"},
      {665, WhitePawn, e5, d6, BlackPawn, 0, "e5d6"},
      {1314, BlackPawn, e7, e5, 0, 0, "e7e5"},
      {1370, WhiteKnight, a1, b3, 0, 0, "a1b3"},
      {1406, WhiteKnight, b1, c3, 0, 0, "b1c3"},
      {1622, WhiteKnight, g1, f3, 0, 0, "g1f3"},
      {5348, BlackKnight, g8, f6, 0, 0, "g8f6"},
      {10442, WhiteRook, a1, b1, 0, 0, "a1b1"},
      {10454, WhiteQueen, a1, b1, 0, 0, "a1b1"},
      {31946, WhiteBishop, a1, b2, 0, 0, "a1b2"},
      {45385, BlackQueen, h8, g7, WhiteQueen, 0, "h8g7"},
  };
  for (const RecordCase& c : cases)
  {
    const TMoveRecord& r = MoveTable[c.number];
    EXPECT_EQ(r.Piece, c.piece) << c.number;
    EXPECT_EQ(r.FromSquare, c.from) << c.number;
    EXPECT_EQ(r.ToSquare, c.to) << c.number;
    EXPECT_EQ(r.Captured, c.captured) << c.number;
    EXPECT_EQ(r.PromotedTo, c.promoted) << c.number;
    EXPECT_STREQ(r.uciString, c.text) << c.number;
    // The stored string, MoveText and AsString must all agree on the text.
    EXPECT_EQ(MoveText(static_cast<std::uint16_t>(c.number)), c.text) << c.number;
    EXPECT_EQ(r.AsString(), c.text) << c.number;
  }
}

TEST(MoveTable, RecordDetails)
{
  const TMoveRecord& e2e4 = MoveTable[50];
  EXPECT_EQ(e2e4.MoveType, mtWhiteDoublePawnMove);
  EXPECT_EQ(e2e4.mvvLVA, 0);
  EXPECT_EQ(e2e4.StageDelta, 0);
  EXPECT_EQ(e2e4.MiddlegameScoreDelta, 32);
  EXPECT_EQ(e2e4.EndgameScoreDelta, -20);
  EXPECT_EQ(e2e4.HashDelta, 0xC4070D48EB80BD0Aull);
  EXPECT_EQ(e2e4.From64, Bits({e2}));
  EXPECT_EQ(e2e4.To64, Bits({e4}));
  EXPECT_EQ(e2e4.FromTo64, Bits({e2, e4}));

  // Scores are from white's side, so black's mirrored move has the same amounts with opposite
  // signs.
  EXPECT_EQ(MoveTable[1314].MiddlegameScoreDelta, -32);
  EXPECT_EQ(MoveTable[1314].EndgameScoreDelta, 20);

  const TMoveRecord& a8q = MoveTable[407];
  EXPECT_EQ(a8q.MoveType, mtWhitePawnPromote);
  EXPECT_EQ(a8q.mvvLVA, 26900);
  EXPECT_EQ(a8q.StageDelta, 4);
  EXPECT_EQ(a8q.MiddlegameScoreDelta, 817);
  EXPECT_EQ(a8q.EndgameScoreDelta, 655);

  const TMoveRecord& exd5 = MoveTable[PawnCaptureLookup[e4][d5][BlackPawn]];
  EXPECT_EQ(exd5.MoveType, mtWhitePawnCapture);
  EXPECT_EQ(exd5.mvvLVA, 2900);
  EXPECT_EQ(exd5.MiddlegameScoreDelta, 98);
  EXPECT_EQ(exd5.EndgameScoreDelta, 99);

  const TMoveRecord& ep = MoveTable[665];
  EXPECT_EQ(ep.MoveType, mtWhiteEnPassant);
  // En passant has an ordering key of 0 although it captures a pawn; the consistency test below
  // makes an exception for it.
  EXPECT_EQ(ep.mvvLVA, 0);
  EXPECT_EQ(ep.MiddlegameScoreDelta, 102);
  EXPECT_EQ(ep.EndgameScoreDelta, 156);
  // The captured pawn's key is taken on d5, beside the capturer, and not on the target d6. SideKey
  // is part of the delta because the turn changes.
  EXPECT_EQ(ep.HashDelta, PieceKeys[WhitePawn][e5] ^ PieceKeys[WhitePawn][d6] ^ PieceKeys[BlackPawn][d5] ^ SideKey);

  // Extremes of the ordering key: king takes pawn, pawn takes queen promoting to a queen.
  EXPECT_EQ(MoveTable[CaptureLookup[King][e1][e2][BlackPawn]].mvvLVA, 1000);
  // For the same victim a cheaper attacker ranks higher: pawn takes pawn has 2900, king takes pawn
  // 1000.
  EXPECT_EQ(MoveTable[PromotionCaptureLookup[b7][a8][BlackQueen][WhiteQueen]].mvvLVA, 53900);

  for (int n : {0, 1})
  {
    const TMoveRecord& r = MoveTable[n];
    EXPECT_EQ(r.MoveType, mtBlank);
    EXPECT_EQ(r.HashDelta | r.FromTo64 | r.From64 | r.To64, 0u);
    EXPECT_EQ(r.FromSquare + r.ToSquare + r.Piece + r.Captured + r.PromotedTo + r.CastlingMask + r.mvvLVA, 0);
    // Score deltas can be negative, so they are joined with or: in a sum, 5 and -5 would cancel
    // and hide an error.
    EXPECT_EQ(r.MiddlegameScoreDelta | r.EndgameScoreDelta | r.StageDelta, 0);
    EXPECT_STREQ(r.uciString, "");
  }
}

// Cross-checks of every record's fields against each other and against the board's geometry.
TEST(MoveTable, RecordsAreConsistent)
{
  for (int n = 6; n < MoveTableSize; ++n)
  {
    const TMoveRecord& r = MoveTable[n];
    // The white move types come before the black ones in the enum, so one comparison gives the
    // colour; the piece's colour bit must agree.
    const bool white = r.MoveType < mtBlackPawnMove;
    ASSERT_EQ((r.Piece & BlackPieceBit) == 0, white) << n;
    ASSERT_EQ(r.From64, 1ull << r.FromSquare) << n;
    ASSERT_EQ(r.To64, 1ull << r.ToSquare) << n;
    ASSERT_EQ(r.FromTo64, r.From64 | r.To64) << n;
    ASSERT_NE(r.FromSquare, r.ToSquare) << n;
    ASSERT_NE(r.Captured & 7, King) << n;
    ASSERT_TRUE(!r.Captured || (r.Captured & BlackPieceBit) != (r.Piece & BlackPieceBit)) << n;
    ASSERT_EQ(r.AsString(), r.uciString) << n;
    // A delta of 0 would leave the position's key unchanged by the move.
    ASSERT_NE(r.HashDelta, 0u) << n;
    const bool enPassant = r.MoveType == mtWhiteEnPassant || r.MoveType == mtBlackEnPassant;
    // Outside en passant, the ordering key is nonzero exactly for captures and promotions.
    ASSERT_TRUE(enPassant || (r.mvvLVA != 0) == (r.Captured + r.PromotedTo != 0)) << n;

    const int kind = r.Piece & 7;
    const int from = r.FromSquare, to = r.ToSquare;
    // Indexed by piece kind from knight to king; the first two slots stay 0, as pawns are checked
    // by direction below.
    const std::uint64_t rays[7] = {
        0, 0, KnightAttacks[from], BishopRays[from], RookRays[from], QueenRays[from], KingAttacks[from]};
    if (kind != Pawn)
    {
      ASSERT_TRUE(rays[kind] & r.To64) << n;
    }
    else if (!(r.Captured || enPassant))
    {
      // The expected step is 16 only for a double step from the pawn's start rank and 8 otherwise.
      // A white move from e3 to e5 would therefore be compared with 8 and fail. Promotions without
      // capture pass through here as well.
      ASSERT_EQ(to - from, white ? ((from >> 3) == 1 && to - from == 16 ? 16 : 8)
                                 : ((from >> 3) == 6 && from - to == 16 ? -16 : -8))
          << n;
    }
    else
    {
      ASSERT_TRUE((white ? PawnAttacksWhite[from] : PawnAttacksBlack[from]) & r.To64) << n;
    }
  }
}

TEST(MoveLookups, EveryRecordHasExactlyOneSlot)
{
  std::vector<int> seen(MoveTableSize, 0);
  // Reads a lookup of any shape as one flat run of numbers and counts each use; 0 marks an empty
  // slot and is skipped.
  auto visit = [&seen](const std::uint16_t* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (table[i])
        ++seen[table[i]];
  };
  // The entries are two bytes wide, so half the size in bytes is their number.
  visit(&QuietMoveLookup[0][0][0][0], sizeof(QuietMoveLookup) / 2);
  visit(&PawnPushLookup[0][0], sizeof(PawnPushLookup) / 2);
  visit(&DoublePushLookup[0][0], sizeof(DoublePushLookup) / 2);
  visit(&CaptureLookup[0][0][0][0], sizeof(CaptureLookup) / 2);
  visit(&PawnCaptureLookup[0][0][0], sizeof(PawnCaptureLookup) / 2);
  visit(&PromotionLookup[0][0], sizeof(PromotionLookup) / 2);
  visit(&PromotionCaptureLookup[0][0][0][0], sizeof(PromotionCaptureLookup) / 2);
  visit(&EnPassantLookup[0][0][0], sizeof(EnPassantLookup) / 2);
  // Blank moves and castlings have no slot in these lookups.
  for (int n = 0; n < 6; ++n)
    EXPECT_EQ(seen[n], 0) << n;
  // A count of 0 would be a move that no lookup can reach, and 2 would be a slot filled with
  // another move's number.
  for (int n = 6; n < MoveTableSize; ++n)
    ASSERT_EQ(seen[n], 1) << n;
}

TEST(MoveLookups, LookupGivesTheRecordBack)
{
  for (int n = 6; n < MoveTableSize; ++n)
  {
    const TMoveRecord& r = MoveTable[n];
    const int colour = r.MoveType >= mtBlackPawnMove ? Black : White;
    std::uint16_t found = 0;
    // Each lookup is indexed only by what its move needs. A push is known by colour and target,
    // since its start follows from them. A promotion has no colour index because the promoted
    // piece carries the colour, and in captures the captured piece does the same.
    switch (r.MoveType)
    {
      case mtWhitePawnMove:
      case mtBlackPawnMove: found = PawnPushLookup[colour][r.ToSquare]; break;
      case mtWhiteDoublePawnMove:
      case mtBlackDoublePawnMove: found = DoublePushLookup[colour][r.ToSquare]; break;
      case mtWhitePawnCapture:
      case mtBlackPawnCapture: found = PawnCaptureLookup[r.FromSquare][r.ToSquare][r.Captured]; break;
      case mtWhitePawnPromote:
      case mtBlackPawnPromote: found = PromotionLookup[r.ToSquare][r.PromotedTo]; break;
      case mtWhitePawnPromoteCapture:
      case mtBlackPawnPromoteCapture:
        found = PromotionCaptureLookup[r.FromSquare][r.ToSquare][r.Captured][r.PromotedTo];
        break;
      case mtWhiteEnPassant:
      case mtBlackEnPassant: found = EnPassantLookup[colour][r.FromSquare & 7][r.ToSquare & 7]; break;
      default:
        // This branch takes knights, bishops, rooks, queens and kings, quiet or capturing.
        found = r.Captured ? CaptureLookup[r.Piece & 7][r.FromSquare][r.ToSquare][r.Captured]
                           : QuietMoveLookup[colour][r.Piece & 7][r.FromSquare][r.ToSquare];
    }
    ASSERT_EQ(found, n) << r.uciString;
  }
}

TEST(MoveLookups, KnownEntries)
{
  EXPECT_EQ(DoublePushLookup[White][e4], 50);
  EXPECT_EQ(PawnPushLookup[White][e3], 49);
  EXPECT_EQ(DoublePushLookup[Black][e5], 1314);
  EXPECT_EQ(PawnPushLookup[Black][e6], 1313);
  EXPECT_EQ(QuietMoveLookup[White][Knight][g1][f3], 1622);
  EXPECT_EQ(QuietMoveLookup[White][King][e1][e2], 5630);
  EXPECT_EQ(QuietMoveLookup[Black][King][e8][e7], 10268);
  EXPECT_EQ(CaptureLookup[Knight][a1][b3][BlackPawn], 1371);
  // Same piece and squares, but a white victim means a black knight: its records start six after
  // white's, so the pawn capture moves from 1371 to 1377.
  EXPECT_EQ(CaptureLookup[Knight][a1][b3][WhitePawn], 1377);
  // No record captures a king, so the slot stays 0.
  EXPECT_EQ(CaptureLookup[Knight][a1][b3][WhiteKing], 0);
  EXPECT_EQ(PawnCaptureLookup[e4][d5][BlackPawn], 210);
  EXPECT_EQ(PawnCaptureLookup[d5][e4][WhitePawn], 1148);
  EXPECT_EQ(PromotionCaptureLookup[b7][a8][BlackRook][WhiteQueen], 442);
  EXPECT_EQ(PromotionCaptureLookup[b2][a1][WhitePawn][BlackKnight], 698);
  EXPECT_EQ(PromotionCaptureLookup[b2][c1][WhitePawn][BlackKnight], 0);
  EXPECT_EQ(PromotionLookup[e1][BlackQueen], 817);
  EXPECT_EQ(EnPassantLookup[White][4][3], 665);
  // The e and g files aren't neighbours, so no en passant capture joins them.
  EXPECT_EQ(EnPassantLookup[White][4][6], 0);
  for (int c = 0; c < 2; ++c)
    for (int k = Knight; k <= King; ++k)
      for (int s = 0; s < 64; ++s)
        EXPECT_EQ(QuietMoveLookup[c][k][s][s], 0);
}

TEST_F(CastlingSetupTest, StandardSetup)
{
  // The two sets differ on the queen side: b1 must be empty because the rook crosses it, but the
  // king doesn't, so it is missing from the king's path. That path includes the king's start and
  // target squares.
  const struct
  {
    int i;
    std::uint64_t empty, path;
    int kingFrom, kingTo, rookFrom, rookTo, mg, eg;
  } cases[] = {
      {0, Bits({f1, g1}), Bits({e1, f1, g1}), e1, g1, h1, f1, 49, 11},
      {1, Bits({b1, c1, d1}), Bits({c1, d1, e1}), e1, c1, a1, d1, 40, 15},
      {2, Bits({f8, g8}), Bits({e8, f8, g8}), e8, g8, h8, f8, -49, -11},
      {3, Bits({b8, c8, d8}), Bits({c8, d8, e8}), e8, c8, a8, d8, -40, -15},
  };
  for (const auto& c : cases)
  {
    const TCastleInfo& info = CastleInfo[c.i];
    EXPECT_EQ(info.EmptySquares, c.empty) << c.i;
    EXPECT_EQ(info.KingPath, c.path) << c.i;
    EXPECT_EQ(info.KingFrom, c.kingFrom) << c.i;
    EXPECT_EQ(info.KingTo, c.kingTo) << c.i;
    EXPECT_EQ(info.RookFrom, c.rookFrom) << c.i;
    EXPECT_EQ(info.RookTo, c.rookTo) << c.i;
    EXPECT_EQ(info.MiddlegameScoreDelta, c.mg) << c.i;
    EXPECT_EQ(info.EndgameScoreDelta, c.eg) << c.i;
    // Castling gives up both rights of its own side: white keeps bits 2 and 3, which is 12, and
    // black keeps bits 0 and 1, which is 3.
    EXPECT_EQ(info.CastlingMask, c.i < 2 ? 12 : 3) << c.i;
  }
  const TChessMoveType types[4] = {mtWhiteCastleKingside, mtWhiteCastleQueenside, mtBlackCastleKingside,
                                   mtBlackCastleQueenside};
  const char* texts[4] = {"e1g1", "e1c1", "e8g8", "e8c8"};
  // Move n belongs to CastleInfo[n - 2].
  for (int n = 2; n <= 5; ++n)
  {
    const TMoveRecord& r = MoveTable[n];
    EXPECT_EQ(r.MoveType, types[n - 2]);
    EXPECT_EQ(r.CastlingMask, n < 4 ? 12 : 3);
    // A castling's table record has no squares, piece or scores; its squares and score deltas are
    // in CastleInfo.
    EXPECT_EQ(r.FromSquare + r.ToSquare + r.Piece + r.Captured + r.PromotedTo + r.mvvLVA, 0);
    EXPECT_EQ(r.MiddlegameScoreDelta | r.EndgameScoreDelta | r.StageDelta, 0);
    EXPECT_EQ(MoveText(static_cast<std::uint16_t>(n)), texts[n - 2]);
    EXPECT_STREQ(r.uciString, texts[n - 2]);
  }
  // King and rook each leave one square and reach another, which makes four piece keys besides the
  // side key.
  EXPECT_EQ(MoveTable[2].HashDelta, SideKey ^ PieceKeys[WhiteKing][e1] ^ PieceKeys[WhiteKing][g1] ^
                                        PieceKeys[WhiteRook][h1] ^ PieceKeys[WhiteRook][f1]);
  EXPECT_EQ(MoveTable[5].HashDelta, SideKey ^ PieceKeys[BlackKing][e8] ^ PieceKeys[BlackKing][c8] ^
                                        PieceKeys[BlackRook][a8] ^ PieceKeys[BlackRook][d8]);
}

TEST_F(CastlingSetupTest, StandardMasks)
{
  EXPECT_EQ(CastlingMasksSetup(), StandardCastlingSetup);
  // The mask depends on squares alone, whichever piece moves: a queen entering e1 also gives 12.
  // Rook squares lose one bit each, so h1 keeps 14, a1 13, h8 11 and a8 7. A rook going from a1 to
  // h1 touches two of them and keeps 12, and e1 to e8 touches both kings' squares and keeps 0.
  const struct
  {
    std::uint16_t move;
    int kept;
  } cases[] = {
      {QuietMoveLookup[White][King][e1][e2], 12}, {QuietMoveLookup[White][Queen][e2][e1], 12},
      {QuietMoveLookup[White][Rook][h1][h2], 14}, {QuietMoveLookup[White][Rook][a1][a2], 13},
      {QuietMoveLookup[Black][King][e8][e7], 3},  {QuietMoveLookup[Black][Rook][h8][h7], 11},
      {QuietMoveLookup[Black][Rook][a8][a7], 7},  {CaptureLookup[Rook][h2][h1][WhiteRook], 14},
      {QuietMoveLookup[White][Rook][a1][h1], 12}, {QuietMoveLookup[White][Queen][e1][e8], 0},
      {DoublePushLookup[White][e4], 15},          {PromotionCaptureLookup[b7][a8][BlackRook][WhiteQueen], 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveTable[c.move].CastlingMask, c.kept) << MoveTable[c.move].uciString;
  ExpectMasksMatchCastleInfo();
}

TEST_F(CastlingSetupTest, Chess960Setups)
{
  // King on b1, rooks on a1 and h1.
  SetCastlingFiles(0, 1, 7);
  EXPECT_EQ(CastleInfo[0].EmptySquares, Bits({c1, d1, e1, f1, g1}));
  EXPECT_EQ(CastleInfo[0].KingPath, Bits({b1, c1, d1, e1, f1, g1}));
  // The rook also crosses b1 on its way to d1, but the castling king stands there itself, so b1
  // isn't required to be empty.
  EXPECT_EQ(CastleInfo[1].EmptySquares, Bits({c1, d1}));
  EXPECT_EQ(CastleInfo[1].KingPath, Bits({b1, c1}));
  EXPECT_EQ(CastleInfo[3].EmptySquares, Bits({c8, d8}));
  // The fields here are king, queen-side rook, king-side rook, while SetCastlingFiles takes the
  // queen-side rook first.
  EXPECT_EQ(CastlingMasksSetup(), (TChessCastlingSetup{1, 0, 7}));
  EXPECT_EQ(MoveTable[QuietMoveLookup[White][King][b1][b2]].CastlingMask, 12);
  // With the king on b1, e1 has no part in castling, so leaving it costs nothing.
  EXPECT_EQ(MoveTable[QuietMoveLookup[White][Knight][e1][f3]].CastlingMask, 15);
  ExpectMasksMatchCastleInfo();

  // King on g1 and rook on h1: the king stays, only the rook's keys change.
  SetCastlingFiles(0, 6, 7);
  EXPECT_EQ(CastleInfo[0].KingPath, Bits({g1}));
  EXPECT_EQ(CastleInfo[0].EmptySquares, Bits({f1}));
  // The king's key on g1 would go in twice and cancel itself, so it doesn't appear.
  EXPECT_EQ(MoveTable[2].HashDelta, SideKey ^ PieceKeys[WhiteRook][h1] ^ PieceKeys[WhiteRook][f1]);

  // King on f1 and rook on g1 swap squares: nothing has to be empty.
  SetCastlingFiles(0, 5, 6);
  EXPECT_EQ(CastleInfo[0].EmptySquares, 0u);
  EXPECT_EQ(CastleInfo[0].KingPath, Bits({f1, g1}));
  EXPECT_EQ(CastleInfo[0].RookFromTo, Bits({f1, g1}));
  // Both pieces use the same two squares, but a king and a rook have different keys there, so
  // nothing cancels.
  EXPECT_EQ(MoveTable[2].HashDelta, SideKey ^ PieceKeys[WhiteKing][f1] ^ PieceKeys[WhiteKing][g1] ^
                                        PieceKeys[WhiteRook][g1] ^ PieceKeys[WhiteRook][f1]);

  // King on e1, queen-side rook on d1: the rook stays, so its bit appears once.
  SetCastlingFiles(3, 4, 7);
  // From and target are joined with or; an xor of two equal squares would leave the set empty.
  EXPECT_EQ(CastleInfo[1].RookFromTo, Bits({d1}));
  EXPECT_EQ(CastleInfo[1].KingPath, Bits({c1, d1, e1}));
  EXPECT_EQ(CastleInfo[1].EmptySquares, Bits({c1}));
  EXPECT_EQ(MoveTable[3].HashDelta, SideKey ^ PieceKeys[WhiteKing][e1] ^ PieceKeys[WhiteKing][c1]);
}

TEST_F(CastlingSetupTest, MasksFollowTheLastSetupOfAnyBoard)
{
  // One board plays a Chess960 game, another sets a standard position, the first sets its setup again:
  // the masks must describe the setup of the castle records each time.
  SetCastlingFiles(1, 3, 6);
  ExpectMasksMatchCastleInfo();
  SetCastlingFiles(0, 4, 7);
  ExpectMasksMatchCastleInfo();
  // Returning to an earlier setup must rewrite the masks again, since the standard one has
  // replaced them in between.
  SetCastlingFiles(1, 3, 6);
  ExpectMasksMatchCastleInfo();
  // The queen-side rook starts on b1 in this setup, so leaving b1 costs bit 1, while a1 has become
  // an ordinary square.
  EXPECT_EQ(MoveTable[QuietMoveLookup[White][Rook][b1][b2]].CastlingMask, 13);
  EXPECT_EQ(MoveTable[QuietMoveLookup[White][Rook][a1][a2]].CastlingMask, 15);
  EXPECT_EQ(CastlingMasksSetup(), (TChessCastlingSetup{3, 1, 6}));
}

TEST_F(CastlingSetupTest, Texts)
{
  EXPECT_EQ(MoveText(2), "e1g1");
  // With the switch on, castling is written as the king moving to its own rook's square.
  SetCastlingUCIStrings(true);
  EXPECT_EQ(MoveText(2), "e1h1");
  EXPECT_EQ(MoveText(3), "e1a1");
  EXPECT_EQ(MoveText(4), "e8h8");
  EXPECT_EQ(MoveText(5), "e8a8");
  // The second argument picks the form for this call alone, whatever the switch says.
  EXPECT_EQ(MoveText(5, false), "e8c8");
  EXPECT_EQ(MoveText(50), "e2e4");

  SetCastlingFiles(1, 2, 6); // rooks b and g, king c
  EXPECT_EQ(MoveText(2), "c1g1");
  // Castling texts follow the files as well as the switch: the king starts on c1 and the
  // queen-side rook on b1.
  EXPECT_EQ(MoveText(3), "c1b1");
  EXPECT_STREQ(MoveTable[3].uciString, "c1b1");
  SetCastlingUCIStrings(false);
  EXPECT_EQ(MoveText(2), "c1g1");
  // The king already stands on its target, so the king-to-target form has the same square twice.
  EXPECT_EQ(MoveText(3), "c1c1");
  EXPECT_EQ(MoveText(4, true), "c8g8");

  // The letters come in the order of SetCastlingFiles: queen-side rook, king, king-side rook.
  SetCastlingSetup('A', 'E', 'H');
  EXPECT_EQ(MoveText(3), "e1c1");
  SetCastlingSetup('a', 'e', 'h'); // lower case letters name the same files
  EXPECT_EQ(CastleInfo[0].RookFrom, h1);
}

// The text form is the search's choice alone: rebuilding or reusing a setup leaves it as it was.
TEST_F(CastlingSetupTest, SetupLeavesTheTextFormAlone)
{
  // Both states of the switch are tried, so a setup that always forced one form would fail in one
  // of the two rounds.
  for (const bool chess960 : {false, true})
  {
    SetCastlingUCIStrings(chess960);
    SetCastlingFiles(1, 3, 6);
    EXPECT_EQ(CastlingTextsChess960.load(), chess960);
    SetCastlingFiles(0, 4, 7);
    EXPECT_EQ(CastlingTextsChess960.load(), chess960);
    EXPECT_EQ(MoveText(3), chess960 ? "e1a1" : "e1c1");
    TChessBoard board(false);
    // The castling letters name the rooks' files here, g and a, with the king on b1. Loading the
    // position must accept them and leave the switch alone.
    ASSERT_TRUE(board.SetFEN("rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1"));
    EXPECT_EQ(CastlingTextsChess960.load(), chess960);
    ASSERT_TRUE(board.SetFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    EXPECT_EQ(CastlingTextsChess960.load(), chess960);
  }
  // The fixture restores only the files, so the switch is turned off here.
  SetCastlingUCIStrings(false);
}

// The pool switches the texts while search threads may still read them: every read is one whole text.
TEST_F(CastlingSetupTest, TextSwitchIsSafeWhileRead)
{
  std::atomic<bool> done{false};
  std::thread reader([&done] {
    int bad = 0;
    while (!done.load())
    {
      // One copy is taken per round so that both comparisons judge the same read; with two calls,
      // a switch could fall between them.
      const std::string t(MoveText(2));
      bad += t != "e1g1" && t != "e1h1";
    }
    EXPECT_EQ(bad, 0);
  });
  // Odd rounds turn the switch on and even rounds turn it off, so the text changes while the
  // reader loops.
  for (int i = 0; i < 20000; ++i)
    SetCastlingUCIStrings(i & 1);
  // The flag must be set before the join, or the reader would never leave its loop.
  done = true;
  reader.join();
}

TEST_F(CastlingSetupTest, FilesOutsideTheBoardAreRefusedInDebugBuilds)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Files run from 0 to 7, so 8 is the first one off the board. In a debug build the call dies in
  // a child process and this process keeps its tables; otherwise it runs here, and TearDown sets
  // the standard files afterwards.
  EXPECT_DEBUG_DEATH(SetCastlingFiles(8, 4, 7), "");
}
