#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

// Texts that read back exactly as they are written (five fields), in both castling notations.
TEST(FEN, RoundTrips)
{
  const char* texts[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0",
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 37",
      "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2",
      "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0",
      "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b Gb - 255",
  };
  for (const char* text : texts)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(text)) << text;
    EXPECT_EQ(b.GetFEN(), text);
    EXPECT_EQ(b.Hash(), b.CalculateHash()) << text;
    EXPECT_TRUE(b.Integrity()) << text;
    TChessBoard again(false);
    ASSERT_TRUE(again.SetFEN(b.GetFEN())) << b.GetFEN();
    EXPECT_TRUE(TChessBoardTestAccess::SameState(b, again)) << text;
  }
}

TEST(FEN, PublishedKeysAndEnPassantField)
{
  struct Case
  {
    const char* fen;
    std::uint64_t key;
    int ep;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0x463B96181691FC9CULL, 0},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823C9B50FD114196ULL, 0},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756B94461C50FB0ULL, 0},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22A48B5A8E47FF78ULL, Sq("f6")},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    EXPECT_EQ(b.Hash(), c.key) << c.fen;
    EXPECT_EQ(b.EP_Square(), c.ep) << c.fen;
  }
}

TEST(FEN, FieldsAndFallbacks)
{
  struct Case
  {
    const char* fen;
    const char* expected;
  };
  const Case cases[] = {
      {"  rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra  ",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0"},
      {"4k3/8/8/8/8/8/8/4K3 B - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - - 0"},
      {"4k3/8/8/8/8/8/8/4K3 black - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0"},
      {"4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3 w - - 0"},
      // Short and missing ranks leave the other squares empty.
      {"4k3/8/8/4K", "4k3/8/8/4K3/8/8/8/8 w - - 0"},
      // Two spaces: an empty side field, and the next field is the castling field.
      {"r3k2r/8/8/8/8/8/8/R3K2R  KQ - 5", "r3k2r/8/8/8/8/8/8/R3K2R w KQ - 5"},
      {"4k3/8/8/8/8/8/8/4K3 w - - abc", "4k3/8/8/8/8/8/8/4K3 w - - 0"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 300", "4k3/8/8/8/8/8/8/4K3 w - - 44"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KKQ -", "r3k2r/8/8/8/8/8/8/R3K2R w KQ - 0"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w HAha -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0"},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    EXPECT_EQ(b.GetFEN(), c.expected) << c.fen;
    EXPECT_EQ(b.Hash(), b.CalculateHash()) << c.fen;
  }
}

TEST(FEN, Chess960SetupsAndTheSharedCastlingTables)
{
  TChessBoard b(false);
  ASSERT_TRUE(b.SetFEN("rkr5/8/8/8/8/8/8/RKR5 w KQkq - 0 1")) << "rkr5/8/8/8/8/8/8/RKR5 w KQkq - 0 1";
  EXPECT_TRUE(b.CastlingSetup() == (TChessCastlingSetup{1, 0, 2}));
  EXPECT_TRUE(b.CastlingSetup().Chess960());
  EXPECT_EQ(b.GetFEN(), "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0");
  EXPECT_EQ(CastleInfo[0].KingFrom, Sq("b1"));
  EXPECT_EQ(CastleInfo[0].RookFrom, Sq("c1"));
  EXPECT_EQ(CastleInfo[3].RookFrom, Sq("a8"));

  // No rights: the board keeps its Chess960 setup and the tables stay as they were.
  ASSERT_TRUE(b.SetFEN("1k6/8/8/8/8/8/8/1K6 w - - 0 1")) << "1k6/8/8/8/8/8/8/1K6 w - - 0 1";
  EXPECT_TRUE(b.CastlingSetup() == (TChessCastlingSetup{1, 0, 2}));
  EXPECT_EQ(CastleInfo[0].KingFrom, Sq("b1"));

  EXPECT_FALSE(StandardCastlingSetup.Chess960());
  EXPECT_TRUE((TChessCastlingSetup{4, 0, 6}).Chess960());

  // Standard again for the other tests.
  TChessBoard start(true);
  EXPECT_EQ(CastleInfo[0].KingFrom, Sq("e1"));
  EXPECT_EQ(CastleInfo[0].RookFrom, Sq("h1"));
}

// The process-wide castling tables as a FEN reader may rewrite them: castle records, records 2..5 and
// every record's castling mask.
struct TCastlingTables
{
  TCastleInfo Info[4];
  TMoveRecord Castlings[4];
  std::vector<std::uint8_t> Masks;

  static TCastlingTables Take()
  {
    TCastlingTables t;
    std::memcpy(t.Info, CastleInfo, sizeof(t.Info));
    std::memcpy(t.Castlings, &MoveTable[2], sizeof(t.Castlings));
    for (const TMoveRecord& r : MoveTable)
      t.Masks.push_back(r.CastlingMask);
    return t;
  }
  void Restore() const
  {
    std::memcpy(CastleInfo, Info, sizeof(Info));
    std::memcpy(&MoveTable[2], Castlings, sizeof(Castlings));
    for (int n = 0; n < MoveTableSize; ++n)
      MoveTable[n].CastlingMask = Masks[n];
  }
  bool operator==(const TCastlingTables& o) const
  {
    return std::memcmp(Info, o.Info, sizeof(Info)) == 0 &&
           std::memcmp(Castlings, o.Castlings, sizeof(Castlings)) == 0 && Masks == o.Masks;
  }
};

// A search thread still unwinding may read these tables while "position" sets a FEN: when the setup is
// the one they were built for, nothing of them may be written. Marks that a rebuild would overwrite (a
// zeroed field in records 2..5, the fixed masks of the castle records and of move 6) show it.
TEST(FEN, UnchangedCastlingSetupWritesNoSharedTable)
{
  struct Case
  {
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "4k3/8/8/8/8/8/8/R3K2R b Q - 0 1"},
      {Start, Kiwipete},
      {"1rk3r1/8/8/8/8/8/8/1RK3R1 w GBgb - 0 1", "1rk3r1/pppppppp/8/8/8/8/PPPPPPPP/1RK3R1 b Gb - 0 1"},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.first)) << c.first;
    const TCastlingTables built = TCastlingTables::Take();
    for (int i = 0; i < 4; ++i)
    {
      MoveTable[2 + i].mvvLVA = 0xBEEF;
      CastleInfo[i].CastlingMask = 0xEE;
    }
    MoveTable[6].CastlingMask ^= 0x10;
    const TCastlingTables marked = TCastlingTables::Take();

    ASSERT_TRUE(b.SetFEN(c.second)) << c.second;
    EXPECT_NE(b.Castling(), 0) << c.second;
    EXPECT_TRUE(TCastlingTables::Take() == marked) << c.second;
    built.Restore();
    EXPECT_TRUE(TCastlingTables::Take() == built);
  }
  TChessBoard start(true);
}

// The same under ThreadSanitizer's eyes: a reader of the castling records and masks races with nothing
// while another board keeps setting FENs of the setup they were built for.
TEST(FEN, UnchangedCastlingSetupRacesWithNoReader)
{
  TChessBoard b(true);
  std::atomic<bool> done{false};
  std::thread reader([&done] {
    std::uint64_t sum = 0;
    do
      for (int i = 0; i < 4; ++i)
        sum += CastleInfo[i].KingPath + MoveTable[2 + i].HashDelta + MoveTable[100 + i].CastlingMask +
               MoveText(static_cast<std::uint16_t>(2 + i)).size();
    while (!done.load(std::memory_order_relaxed));
    EXPECT_NE(sum, 0u);
  });
  int accepted = 0;
  for (int i = 0; i < 2000; ++i)
    accepted += b.SetFEN(i & 1 ? Kiwipete : Start);
  EXPECT_EQ(accepted, 2000);
  done = true;
  reader.join();
}

// Text that cannot be played soundly is refused like a malformed placement: the board keeps (by its
// own FEN) the position it had.
TEST(FEN, RefusedTextsKeepThePreviousPosition)
{
  const char* previous = "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 7";
  const char* refused[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN9 w KQkq - 0 1", // the character 9
      "4k3/8/8/8/8/8/8/4K3/p7 w - - 0 1",                         // a piece after the eighth "/"
      "rnbqkbnr/pppppxpp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // an unknown letter
      "8/8/8/8/8/8/8/4K3 w - - 0 1",                              // no black king
      "4k3/8/8/8/8/8/8/K3K3 w - - 0 1",                           // two white kings
      "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                           // a pawn on the last rank
      "4k3/8/8/8/8/8/8/p3K3 b - - 0 1",                           // a pawn on the first rank
      "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",                          // black, not to move, in check
  };
  for (const char* fen : refused)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(previous)) << previous;
    ASSERT_EQ(b.GetFEN(), previous);
    const std::uint64_t key = b.Hash();
    EXPECT_FALSE(b.SetFEN(fen)) << fen;
    EXPECT_EQ(b.GetFEN(), previous) << fen;
    EXPECT_EQ(b.Hash(), key) << fen;
    EXPECT_TRUE(b.Integrity()) << fen;
  }
  // Empty text changes nothing at all, the position record included.
  TChessBoard b(true);
  ASSERT_TRUE(PlayMoves(b, "e2e4 e7e5"));
  EXPECT_FALSE(b.SetFEN("   "));
  EXPECT_EQ(b.DrawStackCount(), 2);
}

// A castling letter without its rook, or with the king off its back rank, never sets a file off the
// board: the right is kept as parsed and the integrity check reports it.
TEST(FEN, CastlingRightsWithoutTheirPieces)
{
  struct Case
  {
    const char* fen;
    TChessCastlingSetup setup;
    int rights;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", {4, 0, 7}, 1},
      {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", {4, 0, 7}, 3},
      {"r3k3/8/8/8/8/8/4K3/R6R w KQq - 0 1", {4, 0, 7}, 11},
      {"4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", {0, 0, 7}, 3},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    const TChessCastlingSetup s = b.CastlingSetup();
    EXPECT_TRUE(s == c.setup) << c.fen << " got " << int(s.KingFile) << int(s.QueensideRookFile)
                              << int(s.KingsideRookFile);
    EXPECT_EQ(b.Castling(), c.rights) << c.fen;
    EXPECT_FALSE(b.Integrity()) << c.fen;
    EXPECT_EQ(b.Hash(), b.CalculateHash()) << c.fen;
  }
}

// The en-passant square is kept only with a capturer beside it, the square empty and the pawn that just
// advanced in front of it.
TEST(FEN, EnPassantSquareNeedsThePawnThatAdvanced)
{
  struct Case
  {
    const char* fen;
    int ep;
  };
  const Case cases[] = {
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", Sq("d6")}, {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 0}, // no pawn on d5
      {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0},                                               // d6 occupied
      {"4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1", 0},                                                 // wrong side to move
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", Sq("e3")}, {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1", 0},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - E3 0 1", Sq("e3")},
  };
  for (const Case& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    EXPECT_EQ(b.EP_Square(), c.ep) << c.fen;
    EXPECT_EQ(b.Hash(), b.CalculateHash()) << c.fen;
  }
}

} // namespace
