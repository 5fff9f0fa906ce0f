#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"
#include "tests/board/SquareNames.h"

namespace {

// The exchange with every capturer found afresh from the occupancy after each capture, instead of
// x-rays kept in sets: the slow model SEE must match. AEntries receives the swap list's length.
std::int32_t ReferenceSEE(const TChessBoard& ABoard, std::uint16_t AMove, int* AEntries = nullptr)
{
  const TMoveRecord& r = MoveTable[AMove];
  const int t = r.ToSquare;
  std::uint64_t occ = (ABoard.AllWhitePieces() | ABoard.AllBlackPieces()) & ~r.From64;
  if (r.MoveType == mtWhiteEnPassant)
    occ &= ~(std::uint64_t{1} << (t - 8));
  if (r.MoveType == mtBlackEnPassant)
    occ &= ~(std::uint64_t{1} << (t + 8));
  std::vector<std::int32_t> gains{PieceValue[r.Captured] + (r.PromotedTo ? PieceValue[r.PromotedTo] - 100 : 0)};
  std::uint8_t onTarget = r.PromotedTo ? r.PromotedTo : r.Piece;
  int side = (r.Piece >> 3) ^ 1;
  for (;;)
  {
    const int base = side * 8;
    auto own = [&](int kind) { return ABoard.Bitboard(base + kind) & occ; };
    const std::uint64_t byKind[7] = {0,
                                     (side == White ? PawnAttacksBlack[t] : PawnAttacksWhite[t]) & own(Pawn),
                                     KnightAttacks[t] & own(Knight),
                                     BishopAttacks(t, occ) & own(Bishop),
                                     RookAttacks(t, occ) & own(Rook),
                                     QueenAttacks(t, occ) & own(Queen),
                                     KingAttacks[t] & own(King)};
    int kind = Pawn;
    while (kind <= King && !byKind[kind])
      ++kind;
    if (kind > King)
      break;
    occ &= ~(std::uint64_t{1} << FirstSquare(byKind[kind]));
    gains.push_back(PieceValue[onTarget]);
    onTarget = static_cast<std::uint8_t>(base + kind);
    if (gains.back() == 2000)
      break;
    side ^= 1;
  }
  if (AEntries)
    *AEntries = static_cast<int>(gains.size());
  std::int32_t s = 0;
  for (std::size_t k = gains.size() - 1; k >= 1; --k)
    s = std::max(0, gains[k] - s);
  return gains[0] - s;
}

TEST(SEE, ExchangeCases)
{
  struct Case
  {
    const char* fen;
    const char* move;
    std::int32_t value;
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 100},    // an undefended pawn
      {"4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", -200}, // a pawn that a pawn defends
      {"4k3/8/2p5/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", 0},    // bishop for knight
      {"4k3/8/2p5/8/8/4N3/8/4K3 w - - 0 1", "e3d5", -300},   // a quiet move onto a pawn's square
      {"4k3/8/2p5/8/8/4N3/8/4K3 w - - 0 1", "e3f5", 0},      // onto a square nothing attacks
      // The rook e1 joins once the rook e2 has gone: the defender takes nothing back.
      {"4r2k/8/8/4p3/8/8/4R3/4R1K1 w - - 0 1", "e2e5", 100},
      {"4r2k/8/8/4p3/8/8/8/4R1K1 w - - 0 1", "e1e5", -400},
      {"4k3/8/8/8/8/2p5/3n4/4K3 w - - 0 1", "e1d2", 300 - 2000}, // the king takes a defended piece
      // Taking a king ends the exchange: the rook's capture of the other king is not counted.
      {"8/8/2k5/3p4/4K3/8/8/3R4 w - - 0 1", "e4d5", 100 - 2000},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 800 - 900}, // a quiet promotion the rook takes
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},       // en passant, nothing recaptures
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5e6", 0},
      {"7q/8/1k6/8/8/8/8/Q3K3 w - - 0 1", "a1h8", 900},      // the opponent has nothing there
      {"3rk3/3p4/8/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 100}, // only a blocked rook
      // The king would take back onto a square the rook still covers: it does not, the bishop's
      // capture of the rook stands.
      {"b2rk3/8/8/3p4/4K3/8/8/3R4 w - - 0 1", "d1d5", 100 - 500},
      // dxe5 dxe5 and then white stops: Nxe5 Nxe5 Rxe5 Rxe5 would lose the knight for a pawn.
      {"4r1k1/8/2np4/4p3/3P4/5N2/8/4R1K1 w - - 0 1", "d4e5", 0},
      {"4r1k1/8/2n5/4p3/3P4/5N2/8/4R1K1 w - - 0 1", "d4e5", 100},
      {"1k6/8/8/3p4/2P5/8/8/4K3 w - - 0 1", "c4d5", 100},
      {"1k6/8/4p3/3p4/2P5/8/8/4K3 w - - 0 1", "c4d5", 0},
      {"4k3/8/8/8/8/8/1p6/R3K3 b - - 0 1", "b2a1q", 500 + 800}, // promotion capture, no recapture
      {"4k3/8/8/8/8/8/1p6/RR2K3 b - - 0 1", "b2a1q", 500 + 800 - 900},
  };
  for (const Case& c : cases)
  {
    TChessBoard board(false);
    ASSERT_TRUE(board.SetFEN(c.fen)) << c.fen;
    const std::uint16_t move = board.GetMove(c.move);
    ASSERT_NE(move, 0) << c.fen << " " << c.move;
    EXPECT_EQ(board.SEE(move), c.value) << c.fen << " " << c.move;
    EXPECT_EQ(ReferenceSEE(board, move), c.value) << c.fen << " " << c.move;
  }
  TChessBoard restore(true);
}

TEST(SEE, MatchesTheSlowModelOverTrees)
{
  struct TreeCase
  {
    const char* fen;
    int depth;
  };
  const TreeCase cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
  };
  for (const TreeCase& c : cases)
  {
    TChessBoard board(false);
    ASSERT_TRUE(board.SetFEN(c.fen)) << c.fen;
    int failures = 0;
    ForEachNode(board, c.depth, [&](TChessBoard& b) {
      TMoveList list;
      b.GenerateMoves(list);
      for (int i = 0; i < list.Count && failures < 10; ++i)
      {
        const std::uint16_t m = list.Move[i];
        if (m <= BlackCastleQueensideMove)
          continue;
        const std::int32_t expected = ReferenceSEE(b, m);
        const std::int32_t got = b.SEE(m);
        if (got != expected)
        {
          ++failures;
          ADD_FAILURE() << b.GetFEN() << " " << MoveText(m) << ": SEE " << got << ", model " << expected;
        }
      }
    });
  }
  TChessBoard restore(true);
}

// Queens and knights of both colours on every square that reaches d4: an exchange of 34 captures,
// longer than a board of 32 pieces allows, and the scratch space holds it.
TEST(SEE, LongestExchangeFits)
{
  const char* rows[8] = {
      "...Q...Q", "q..q..q.", ".qnQnQ..", ".NQQqN..", "qqqqqQQq", ".NQQQN..", ".QNqnq..", "q..q..Q.",
  };
  TChessBoard board(false);
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file)
    {
      const char c = rows[7 - rank][file];
      if (c == '.')
        continue;
      const std::uint8_t kind = (c == 'Q' || c == 'q') ? Queen : Knight;
      const std::uint8_t piece = static_cast<std::uint8_t>(c >= 'a' ? kind + BlackPieceBit : kind);
      TChessBoardTestAccess::Put(board, piece, static_cast<std::uint8_t>(rank * 8 + file));
    }
  const std::uint16_t move = CaptureLookup[Queen][d3][d4][BlackQueen];
  ASSERT_NE(move, 0);
  int entries = 0;
  const std::int32_t expected = ReferenceSEE(board, move, &entries);
  EXPECT_EQ(entries, 35);
  EXPECT_EQ(board.SEE(move), expected);
}

TEST(SEE, NumbersThatAreNoCaptureOrNoMove)
{
  TChessBoard board(true);
  for (const int n : {0, 1, int(WhiteCastleKingsideMove), int(BlackCastleQueensideMove), MoveTableSize, 65535})
    EXPECT_EQ(board.SEE(static_cast<std::uint16_t>(n)), 0) << n;
  EXPECT_FALSE(board.NegativeSEE(65535, 0));
  EXPECT_TRUE(board.NegativeSEE(65535, 1));
}

TEST(NegativeSEE, QuickAnswersAndTheExchange)
{
  TChessBoard board(false);
  // Knight takes a pawn that a pawn defends: SEE -200.
  ASSERT_TRUE(board.SetFEN("4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1"));
  const std::uint16_t nxp = board.GetMove("e3d5");
  EXPECT_TRUE(board.NegativeSEE(nxp, 101));   // even unanswered the pawn is worth less
  EXPECT_FALSE(board.NegativeSEE(nxp, -200)); // losing the knight still leaves -200
  EXPECT_TRUE(board.NegativeSEE(nxp, -199));  // between the two: the exchange decides
  EXPECT_TRUE(board.NegativeSEE(nxp, 0));
  // The same capture undefended: SEE 100.
  ASSERT_TRUE(board.SetFEN("4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1"));
  const std::uint16_t free = board.GetMove("e3d5");
  EXPECT_FALSE(board.NegativeSEE(free, 0));
  EXPECT_FALSE(board.NegativeSEE(free, 100));
  EXPECT_TRUE(board.NegativeSEE(free, 101));
  TChessBoard restore(true);
}

} // namespace
