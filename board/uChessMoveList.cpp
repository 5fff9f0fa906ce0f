#include "board/uChessMoveList.h"

#include <cassert>
#include <cstring>
#include <type_traits>

#include "board/uBitTwiddling.h"
#include "board/uChessConstants.h"
#include "board/uPieceSquareTable.h"
#include "board/uPolyglotHash.h"
#include "platform/Clipboard.h"

static_assert(std::is_trivially_copyable_v<TMoveRecord> && sizeof(TMoveRecord) == 64);

TMoveRecord MoveTable[MoveTableSize];

std::uint16_t QuietMoveLookup[2][8][64][64];
std::uint16_t PawnPushLookup[2][64];
std::uint16_t DoublePushLookup[2][64];
std::uint16_t CaptureLookup[8][64][64][16];
std::uint16_t PawnCaptureLookup[64][64][16];
std::uint16_t PromotionLookup[64][16];
std::uint16_t PromotionCaptureLookup[64][64][16][16];
std::uint16_t EnPassantLookup[2][8][8];

TCastleInfo CastleInfo[4];
std::atomic<bool> CastlingTextsChess960{false};

// Files of the setup the castling masks of records 6.. were built for; 255 while they are not built.
static TChessCastlingSetup MasksSetup{255, 255, 255};
// Files of the setup CastleInfo and records 2..5 were built for; 255 while they are not built.
static TChessCastlingSetup RecordsSetup{255, 255, 255};

static void WriteSquareName(char* out, int square)
{
  out[0] = static_cast<char>('a' + (square & 7));
  out[1] = static_cast<char>('1' + (square >> 3));
}

std::string TMoveRecord::AsString() const
{
  std::string s(4, ' ');
  WriteSquareName(&s[0], FromSquare);
  WriteSquareName(&s[2], ToSquare);
  if (PromotedTo != 0)
    s += "?pnbrqk?"[PromotedTo & 7];
  return s;
}

static void SetText(char (&text)[6], std::string_view s)
{
  std::memset(text, 0, sizeof(text));
  std::memcpy(text, s.data(), s.size() < sizeof(text) ? s.size() : sizeof(text) - 1);
}

static TChessMoveType PieceMoveType(std::uint8_t Piece, std::uint8_t Captured)
{
  const int kind = Piece & 7; // knight 2 .. king 6
  const int first = (Piece & BlackPieceBit) ? mtBlackKnightMove : mtWhiteKnightMove;
  return static_cast<TChessMoveType>(first + 2 * (kind - Knight) + (Captured != 0 ? 1 : 0));
}

static void AddMoveRecord(int& Count, std::uint8_t Piece, std::uint8_t From, std::uint8_t To, std::uint8_t Captured,
                          std::uint8_t PromotedTo)
{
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

  const std::uint8_t placed = PromotedTo ? PromotedTo : Piece;
  r.HashDelta = PieceKeys[Piece][From] ^ PieceKeys[placed][To] ^ SideKey;
  if (Captured)
    r.HashDelta ^= PieceKeys[Captured][To];

  r.MiddlegameScoreDelta =
      PSTMiddlegame[placed][To] - PSTMiddlegame[Piece][From] - (Captured ? PSTMiddlegame[Captured][To] : 0);
  r.EndgameScoreDelta = PSTEndgame[placed][To] - PSTEndgame[Piece][From] - (Captured ? PSTEndgame[Captured][To] : 0);
  r.StageDelta = StageWeight[PromotedTo & 7] - StageWeight[Captured & 7];

  r.mvvLVA = 0;
  if (Captured + PromotedTo != 0)
    r.mvvLVA = static_cast<std::uint16_t>((PieceValue[Captured] + PieceValue[PromotedTo]) * 30 - PieceValue[Piece]);
  SetText(r.uciString, r.AsString());
  ++Count;
}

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

void ClearMoveLookups()
{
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
  MasksSetup = TChessCastlingSetup{255, 255, 255};
  ClearMoveLookups();
  MoveTable[0].MoveType = mtBlank;
  SetCastlingSetup('A', 'E', 'H');

  int Count = 6;
  AddPawnBlocks(Count);
  AddPieceBlocks(Count);
  assert(Count == MoveTableSize);
}

static int ColourOf(TChessMoveType t)
{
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
      case mtBlackPawnMove: PawnPushLookup[colour][r.ToSquare] = number; break;
      case mtWhiteDoublePawnMove:
      case mtBlackDoublePawnMove: DoublePushLookup[colour][r.ToSquare] = number; break;
      case mtWhitePawnCapture:
      case mtBlackPawnCapture: PawnCaptureLookup[r.FromSquare][r.ToSquare][r.Captured] = number; break;
      case mtWhitePawnPromote:
      case mtBlackPawnPromote: PromotionLookup[r.ToSquare][r.PromotedTo] = number; break;
      case mtWhitePawnPromoteCapture:
      case mtBlackPawnPromoteCapture:
        PromotionCaptureLookup[r.FromSquare][r.ToSquare][r.Captured][r.PromotedTo] = number;
        break;
      case mtWhiteEnPassant:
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

// A file letter is turned into 0..7; the callers guarantee one of A..H or a..h.
static int FileOfLetter(char letter)
{
  if (letter >= 'a' && letter <= 'z')
    letter = static_cast<char>(letter - 'a' + 'A');
  const int file = letter - 'A';
  assert(file >= 0 && file <= 7);
  return file & 7;
}

void SetCastlingSetup(char QueensideRookLetter, char KingLetter, char KingsideRookLetter)
{
  const bool chess960 = !(QueensideRookLetter == 'A' && KingLetter == 'E' && KingsideRookLetter == 'H');
  const int qFile = FileOfLetter(QueensideRookLetter);
  const int kFile = FileOfLetter(KingLetter);
  const int rFile = FileOfLetter(KingsideRookLetter);

  static constexpr TChessMoveType types[4] = {mtWhiteCastleKingside, mtWhiteCastleQueenside, mtBlackCastleKingside,
                                              mtBlackCastleQueenside};
  for (int i = 0; i < 4; ++i)
  {
    const bool white = i < 2, kingside = (i & 1) == 0;
    const int base = white ? 0 : 56;
    const std::uint8_t king = white ? WhiteKing : BlackKing;
    const std::uint8_t rook = white ? WhiteRook : BlackRook;

    TCastleInfo& c = CastleInfo[i];
    c.KingFrom = static_cast<std::uint8_t>(base + kFile);
    c.KingTo = static_cast<std::uint8_t>(base + (kingside ? 6 : 2));
    c.RookFrom = static_cast<std::uint8_t>(base + (kingside ? rFile : qFile));
    c.RookTo = static_cast<std::uint8_t>(base + (kingside ? 5 : 3));
    c.RookFromTo = Bit(c.RookFrom) | Bit(c.RookTo);
    c.KingFromTo = Bit(c.KingFrom) | Bit(c.KingTo);
    c.CastlingMask = white ? 12 : 3;

    int lo = c.KingFrom, hi = c.KingFrom;
    for (int s : {c.KingTo, c.RookFrom, c.RookTo})
    {
      lo = s < lo ? s : lo;
      hi = s > hi ? s : hi;
    }
    const int pathLo = c.KingFrom < c.KingTo ? c.KingFrom : c.KingTo;
    const int pathHi = c.KingFrom < c.KingTo ? c.KingTo : c.KingFrom;
    c.EmptySquares = 0;
    c.KingPath = 0;
    for (int s = lo; s <= hi; ++s)
    {
      if (s != c.KingFrom && s != c.RookFrom)
        c.EmptySquares |= Bit(s);
      if (s >= pathLo && s <= pathHi)
        c.KingPath |= Bit(s);
    }

    c.MiddlegameScoreDelta = PSTMiddlegame[rook][c.RookTo] - PSTMiddlegame[rook][c.RookFrom] +
                             PSTMiddlegame[king][c.KingTo] - PSTMiddlegame[king][c.KingFrom];
    c.EndgameScoreDelta = PSTEndgame[rook][c.RookTo] - PSTEndgame[rook][c.RookFrom] + PSTEndgame[king][c.KingTo] -
                          PSTEndgame[king][c.KingFrom];

    char text[5] = {};
    WriteSquareName(text, c.KingFrom);
    WriteSquareName(text + 2, c.KingTo);
    SetText(c.StandardText, text);
    WriteSquareName(text + 2, c.RookFrom);
    SetText(c.Chess960Text, text);

    TMoveRecord& r = MoveTable[WhiteCastleKingsideMove + i];
    r = TMoveRecord{};
    r.MoveType = types[i];
    r.CastlingMask = c.CastlingMask;
    r.HashDelta = SideKey ^ PieceKeys[king][c.KingFrom] ^ PieceKeys[king][c.KingTo] ^ PieceKeys[rook][c.RookFrom] ^
                  PieceKeys[rook][c.RookTo];
    SetText(r.uciString, chess960 ? c.Chess960Text : c.StandardText);
  }
  RecordsSetup = TChessCastlingSetup{static_cast<std::uint8_t>(kFile), static_cast<std::uint8_t>(qFile),
                                     static_cast<std::uint8_t>(rFile)};
  SetCastlingUCIStrings(chess960);
}

void SetCastlingFiles(int QueensideRookFile, int KingFile, int KingsideRookFile)
{
  assert(QueensideRookFile >= 0 && QueensideRookFile <= 7);
  assert(KingFile >= 0 && KingFile <= 7);
  assert(KingsideRookFile >= 0 && KingsideRookFile <= 7);
  const TChessCastlingSetup wanted{static_cast<std::uint8_t>(KingFile & 7),
                                   static_cast<std::uint8_t>(QueensideRookFile & 7),
                                   static_cast<std::uint8_t>(KingsideRookFile & 7)};
  // The common case, a FEN of the setup already built, writes nothing shared: a search thread still
  // unwinding may be reading these records. Only the text flag follows the setup, and it is atomic.
  if (wanted != RecordsSetup)
    SetCastlingSetup(static_cast<char>('A' + wanted.QueensideRookFile), static_cast<char>('A' + wanted.KingFile),
                     static_cast<char>('A' + wanted.KingsideRookFile));
  else if (CastlingTextsChess960.load(std::memory_order_relaxed) != wanted.Chess960())
    SetCastlingUCIStrings(wanted.Chess960());
  SetCastlingMasks(QueensideRookFile, KingFile, KingsideRookFile);
}

void SetCastlingMasks(int QueensideRookFile, int KingFile, int KingsideRookFile)
{
  assert(QueensideRookFile >= 0 && QueensideRookFile <= 7);
  assert(KingFile >= 0 && KingFile <= 7);
  assert(KingsideRookFile >= 0 && KingsideRookFile <= 7);
  const TChessCastlingSetup wanted{static_cast<std::uint8_t>(KingFile & 7),
                                   static_cast<std::uint8_t>(QueensideRookFile & 7),
                                   static_cast<std::uint8_t>(KingsideRookFile & 7)};
  if (wanted == MasksSetup)
    return;

  const int q = wanted.QueensideRookFile, k = wanted.KingFile, r = wanted.KingsideRookFile;
  std::uint8_t squareRights[64] = {};
  squareRights[k] |= 3;
  squareRights[r] |= 1;
  squareRights[q] |= 2;
  squareRights[k + 56] |= 12;
  squareRights[r + 56] |= 4;
  squareRights[q + 56] |= 8;
  for (int n = 6; n < MoveTableSize; ++n)
  {
    TMoveRecord& rec = MoveTable[n];
    rec.CastlingMask = static_cast<std::uint8_t>((squareRights[rec.FromSquare] | squareRights[rec.ToSquare]) ^ 15);
  }
  MasksSetup = wanted;
}

TChessCastlingSetup CastlingMasksSetup()
{
  return MasksSetup;
}

void SetCastlingUCIStrings(bool Chess960)
{
  CastlingTextsChess960.store(Chess960, std::memory_order_relaxed);
}

void InitMoveTables()
{
  BuildMoveRecords();
  BuildMoveLookups();
  SetCastlingMasks(0, 4, 7);
}

void TMoveList::CopyToClipboard() const
{
  std::string text;
  for (int i = 0; i < Count; ++i)
  {
    text += MoveText(Move[i]);
    text += '\r';
  }
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  platform::CopyTextToClipboard(text);
}
