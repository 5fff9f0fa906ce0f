/*
 * Creates the numbered records that the rest of the program uses as moves. BuildMoveRecords clears
 * the table, writes the castlings at their fixed numbers, then lets the pawn and piece blocks
 * append through one running Count. Each record gets its hash, score and stage changes precomputed
 * from the piece-square tables and hash keys, which must be ready beforehand. The order of the
 * loops is the numbering, so reordering them renumbers moves. Lookups and castling masks are
 * derived from these records and must be built after them.
 */
#include <cassert>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "board/uBitTwiddling.h"
#include "board/uChessConstants.h"
#include "board/uChessMisc.h"
#include "board/uChessMoveList.h"
#include "board/uPieceSquareTable.h"
#include "board/uPolyglotHash.h"

// The move table's records and their numbering, built once at start-up.

static_assert(std::is_trivially_copyable_v<TMoveRecord> && sizeof(TMoveRecord) == 64);

TMoveRecord MoveTable[MoveTableSize];

std::string TMoveRecord::AsString() const
{
  std::string s(4, ' ');
  WriteSquareName(&s[0], FromSquare);
  WriteSquareName(&s[2], ToSquare);
  // The low three bits drop the colour, so a black queen, 13, gives 5 and the letter q just as a
  // white one does.
  if (PromotedTo != 0)
    s += "?pnbrqk?"[PromotedTo & 7];
  return s;
}

static void SetText(char (&text)[6], std::string_view s)
{
  // Zeroing first and copying at most five characters guarantees a terminator.
  std::memset(text, 0, sizeof(text));
  std::memcpy(text, s.data(), s.size() < sizeof(text) ? s.size() : sizeof(text) - 1);
}

static TChessMoveType PieceMoveType(std::uint8_t Piece, std::uint8_t Captured)
{
  const int kind = Piece & 7; // knight 2 .. king 6
  const int first = (Piece & BlackPieceBit) ? mtBlackKnightMove : mtWhiteKnightMove;
  // From the knight on, the enum alternates quiet move and capture in piece-code order. A
  // capturing black bishop, code 11, has kind 3 and lands 2 * 1 + 1 = 3 places after
  // mtBlackKnightMove. Reordering the enum breaks this.
  return static_cast<TChessMoveType>(first + 2 * (kind - Knight) + (Captured != 0 ? 1 : 0));
}

static void AddMoveRecord(int& Count, std::uint8_t Piece, std::uint8_t From, std::uint8_t To, std::uint8_t Captured,
                          std::uint8_t PromotedTo)
{
  // CastlingMask is not set here and stays 0, which would keep no rights at all, until
  // SetCastlingMasks fills it.
  TMoveRecord& r = MoveTable[Count];
  if (Piece == WhitePawn)
  {
    if (To - From == 16)
      r.MoveType = mtWhiteDoublePawnMove;
    else if (To >= 56)
      r.MoveType = Captured ? mtWhitePawnPromoteCapture : mtWhitePawnPromote;
    else
      r.MoveType = Captured ? mtWhitePawnCapture : mtWhitePawnMove;
  }
  else if (Piece == BlackPawn)
  {
    if (From - To == 16)
      r.MoveType = mtBlackDoublePawnMove;
    else if (To < 8)
      r.MoveType = Captured ? mtBlackPawnPromoteCapture : mtBlackPawnPromote;
    else
      r.MoveType = Captured ? mtBlackPawnCapture : mtBlackPawnMove;
  }
  else
    r.MoveType = PieceMoveType(Piece, Captured);

  r.Piece = Piece;
  r.FromSquare = From;
  r.ToSquare = To;
  r.Captured = Captured;
  r.PromotedTo = PromotedTo;
  r.From64 = Bit(From);
  r.To64 = Bit(To);
  r.FromTo64 = r.From64 | r.To64;

  // In a promotion the pawn leaves the from square but the new piece arrives, so hash and scores
  // use different pieces for the two ends.
  const std::uint8_t placed = PromotedTo ? PromotedTo : Piece;
  // Since the delta is made of XORs, applying it a second time restores the earlier hash.
  r.HashDelta = PieceKeys[Piece][From] ^ PieceKeys[placed][To] ^ SideKey;
  if (Captured)
    r.HashDelta ^= PieceKeys[Captured][To];

  r.MiddlegameScoreDelta =
      PSTMiddlegame[placed][To] - PSTMiddlegame[Piece][From] - (Captured ? PSTMiddlegame[Captured][To] : 0);
  r.EndgameScoreDelta = PSTEndgame[placed][To] - PSTEndgame[Piece][From] - (Captured ? PSTEndgame[Captured][To] : 0);
  // The colour bit is masked off, so both sides share one set of weights.
  r.StageDelta = StageWeight[PromotedTo & 7] - StageWeight[Captured & 7];

  r.mvvLVA = 0;
  // The factor 30 makes the gain outweigh the mover: gains differ by at least 200, or 6000 after
  // scaling, while movers differ by at most 1900. Pawn takes queen gives 27000 - 100 = 26900,
  // queen takes queen 26100. The largest key, a pawn taking a queen and promoting to one, is 53900
  // and still fits 16 bits.
  if (Captured + PromotedTo != 0)
    r.mvvLVA = static_cast<std::uint16_t>((PieceValue[Captured] + PieceValue[PromotedTo]) * 30 - PieceValue[Piece]);
  SetText(r.uciString, r.AsString());
  ++Count;
}

// Adds twelve records: for each colour one quiet move and five captures. Kings are not among the
// captured pieces, as a king is never taken.
static void AddPieceMoves(int& Count, std::uint8_t PieceType, std::uint8_t From, std::uint8_t To)
{
  AddMoveRecord(Count, PieceType, From, To, 0, 0);
  for (std::uint8_t c = BlackPawn; c <= BlackQueen; ++c)
    AddMoveRecord(Count, PieceType, From, To, c, 0);
  AddMoveRecord(Count, PieceType + BlackPieceBit, From, To, 0, 0);
  for (std::uint8_t c = WhitePawn; c <= WhiteQueen; ++c)
    AddMoveRecord(Count, PieceType + BlackPieceBit, From, To, c, 0);
}

static void AddEnPassantRecord(int& Count, std::uint8_t From, std::uint8_t To)
{
  TMoveRecord& r = MoveTable[Count];
  const bool white = (To >> 3) != 2;
  const std::uint8_t pawn = white ? WhitePawn : BlackPawn;
  const std::uint8_t enemy = white ? BlackPawn : WhitePawn;
  // The captured pawn stands on the mover's rank and the landing square's file: for e5 takes d6,
  // 36 & 56 = 32 plus file 3 gives 35, which is d5.
  const int taken = (From & 56) | (To & 7);
  r.MoveType = white ? mtWhiteEnPassant : mtBlackEnPassant;
  r.Piece = pawn;
  r.Captured = enemy;
  r.PromotedTo = 0;
  r.FromSquare = From;
  r.ToSquare = To;
  r.From64 = Bit(From);
  r.To64 = Bit(To);
  r.FromTo64 = r.From64 | r.To64;
  r.HashDelta = PieceKeys[pawn][From] ^ PieceKeys[pawn][To] ^ PieceKeys[enemy][taken] ^ SideKey;
  r.MiddlegameScoreDelta = PSTMiddlegame[pawn][To] - PSTMiddlegame[pawn][From] - PSTMiddlegame[enemy][taken];
  r.EndgameScoreDelta = PSTEndgame[pawn][To] - PSTEndgame[pawn][From] - PSTEndgame[enemy][taken];
  r.StageDelta = 0;
  r.mvvLVA = 0;
  SetText(r.uciString, r.AsString());
  ++Count;
}

// Adding a step to a square number can wrap round the board edge, so the real file and rank
// distances are checked: 1 and 2 squared sum to 5. From h1, 7 + 10 = 17 is b3, six files away, and
// is rejected.
static bool IsKnightJump(int from, int to)
{
  if (to < 0 || to > 63)
    return false;
  const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
  return (df * df + dr * dr) == 5;
}

static bool IsKingStep(int from, int to)
{
  if (to < 0 || to > 63 || to == from)
    return false;
  // The same wrap guard for the king: h1 + 1 is a2, seven files away.
  const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
  return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

static void AddPawnBlocks(int& Count)
{
  for (int s = 8; s <= 55; ++s)
  {
    const int file = s & 7, rank = s >> 3;
    const auto from = static_cast<std::uint8_t>(s);
    if (rank <= 5)
    {
      AddMoveRecord(Count, WhitePawn, from, from + 8, 0, 0);
      if (rank == 1)
        AddMoveRecord(Count, WhitePawn, from, from + 16, 0, 0);
      if (file != 0)
        for (std::uint8_t c = BlackPawn; c <= BlackQueen; ++c)
          AddMoveRecord(Count, WhitePawn, from, from + 7, c, 0);
      if (file != 7)
        for (std::uint8_t c = BlackPawn; c <= BlackQueen; ++c)
          AddMoveRecord(Count, WhitePawn, from, from + 9, c, 0);
    }
    else
    {
      // Promotion captures start at the knight because no black pawn can stand on the last rank.
      for (std::uint8_t p = WhiteKnight; p <= WhiteQueen; ++p)
        AddMoveRecord(Count, WhitePawn, from, from + 8, 0, p);
      if (file != 0)
        for (std::uint8_t p = WhiteKnight; p <= WhiteQueen; ++p)
          for (std::uint8_t c = BlackKnight; c <= BlackQueen; ++c)
            AddMoveRecord(Count, WhitePawn, from, from + 7, c, p);
      if (file != 7)
        for (std::uint8_t p = WhiteKnight; p <= WhiteQueen; ++p)
          for (std::uint8_t c = BlackKnight; c <= BlackQueen; ++c)
            AddMoveRecord(Count, WhitePawn, from, from + 9, c, p);
    }
  }
  // White lands on a6..h6. The capturer comes from the next higher file at to - 7 or the next
  // lower one at to - 9, so the h and a files each lack one of the two.
  for (int t = 40; t <= 47; ++t)
  {
    const auto to = static_cast<std::uint8_t>(t);
    if ((t & 7) != 7)
      AddEnPassantRecord(Count, to - 7, to);
    if ((t & 7) != 0)
      AddEnPassantRecord(Count, to - 9, to);
  }

  for (int s = 8; s <= 55; ++s)
  {
    const int file = s & 7, rank = s >> 3;
    const auto from = static_cast<std::uint8_t>(s);
    if (rank == 1)
    {
      for (std::uint8_t p = BlackKnight; p <= BlackQueen; ++p)
        AddMoveRecord(Count, BlackPawn, from, from - 8, 0, p);
      // Takes a white pawn on the first rank too: never reachable, but the numbering keeps these.
      if (file != 0)
        for (std::uint8_t p = BlackKnight; p <= BlackQueen; ++p)
          for (std::uint8_t c = WhitePawn; c <= WhiteQueen; ++c)
            AddMoveRecord(Count, BlackPawn, from, from - 9, c, p);
      // Captured codes start at the knight here, giving 16 records per square against 20 in the
      // other direction. The difference is part of the numbering and of MoveTableSize.
      if (file != 7)
        for (std::uint8_t p = BlackKnight; p <= BlackQueen; ++p)
          for (std::uint8_t c = WhiteKnight; c <= WhiteQueen; ++c)
            AddMoveRecord(Count, BlackPawn, from, from - 7, c, p);
    }
    else
    {
      AddMoveRecord(Count, BlackPawn, from, from - 8, 0, 0);
      if (rank == 6)
        AddMoveRecord(Count, BlackPawn, from, from - 16, 0, 0);
      if (file != 0)
        for (std::uint8_t c = WhitePawn; c <= WhiteQueen; ++c)
          AddMoveRecord(Count, BlackPawn, from, from - 9, c, 0);
      if (file != 7)
        for (std::uint8_t c = WhitePawn; c <= WhiteQueen; ++c)
          AddMoveRecord(Count, BlackPawn, from, from - 7, c, 0);
    }
  }
  // Black lands on a3..h3, with its capturer one rank higher.
  for (int t = 16; t <= 23; ++t)
  {
    const auto to = static_cast<std::uint8_t>(t);
    if ((t & 7) != 7)
      AddEnPassantRecord(Count, to + 9, to);
    if ((t & 7) != 0)
      AddEnPassantRecord(Count, to + 7, to);
  }
}

static void AddPieceBlocks(int& Count)
{
  static constexpr int knightSteps[8] = {15, 17, -17, -15, 6, 10, -10, -6};
  for (int s = 0; s < 64; ++s)
    for (int d : knightSteps)
      if (IsKnightJump(s, s + d))
        AddPieceMoves(Count, Knight, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s + d));

  static constexpr int kingSteps[8] = {7, 8, 9, -1, 1, -9, -8, -7};
  for (int s = 0; s < 64; ++s)
    for (int d : kingSteps)
      if (IsKingStep(s, s + d))
        AddPieceMoves(Count, King, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s + d));

  // Every rook or bishop step is also a queen step, so both are added together. Lines and
  // diagonals never share a target square, so no queen move is entered twice. Blockers play no
  // part: the table holds each move possible on an empty board.
  auto addPair = [&Count](std::uint8_t slider, int from, int to) {
    AddPieceMoves(Count, slider, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to));
    AddPieceMoves(Count, Queen, static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to));
  };

  for (int s = 0; s < 64; ++s)
  {
    const int rank = s >> 3, file = s & 7;
    for (int f = 0; f < 8; ++f)
      if (f != file)
        addPair(Rook, s, rank * 8 + f);
    for (int r = 0; r < 8; ++r)
      if (r != rank)
        addPair(Rook, s, r * 8 + file);
  }

  for (int s = 0; s < 64; ++s)
  {
    const int rank = s >> 3, file = s & 7;
    // Equal rank and file differences lie on one diagonal; the second loop takes the opposite sign
    // for the other.
    for (int t = 0; t < 64; ++t)
      if (t != s && (t >> 3) - rank == (t & 7) - file)
        addPair(Bishop, s, t);
    for (int t = 0; t < 64; ++t)
      if (t != s && (t >> 3) - rank == file - (t & 7))
        addPair(Bishop, s, t);
  }
}

void BuildMoveRecords()
{
  for (auto& r : MoveTable)
    r = TMoveRecord{};
  // The masks have just been wiped with the records. Without this, a rebuild for the same setup
  // would return early from SetCastlingMasks and leave them zero.
  ForgetCastlingMasks();
  ClearMoveLookups();
  MoveTable[0].MoveType = mtBlank;
  // Called directly, not through SetCastlingFiles, which would skip the cleared castlings if their
  // setup was already noted as built, and would set masks before the other records exist.
  SetCastlingSetup('A', 'E', 'H');

  int Count = 6;
  AddPawnBlocks(Count);
  AddPieceBlocks(Count);
  // Pawns give 1364 records, knights 4032, kings 5040, and the sliders 34944; with the six fixed
  // numbers that makes 45386. A changed loop shows up here.
  assert(Count == MoveTableSize);
}
