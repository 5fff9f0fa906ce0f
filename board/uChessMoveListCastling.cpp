/*
 * Keeps the process-wide castling data in step with the files of king and rooks. SetCastlingFiles
 * is the combined route: SetCastlingSetup writes the four castle descriptions and their move
 * records, then SetCastlingMasks works out which rights each other move leaves. Two remembered
 * setups, one for the records and one for the masks, let repeated requests return without writing.
 * The masks are derived from the from and to squares of the ordinary records, so those must exist
 * first.
 */
#include <cassert>
#include <cstring>

#include "board/uBitTwiddling.h"
#include "board/uChessConstants.h"
#include "board/uChessMisc.h"
#include "board/uChessMoveList.h"
#include "board/uPieceSquareTable.h"
#include "board/uPolyglotHash.h"

// The castling setup shared by every board: castle records, castling moves 2..5, castling masks and the
// form of the castling texts.

TCastleInfo CastleInfo[4];
std::atomic<bool> CastlingTextsChess960{false};

// Files of the setup the castling masks of records 6.. were built for; 255 while they are not built.
static TChessCastlingSetup MasksSetup{255, 255, 255};
// Files of the setup CastleInfo and records 2..5 were built for; 255 while they are not built.
static TChessCastlingSetup RecordsSetup{255, 255, 255};

// The setup of three files; the callers guarantee 0..7.
static TChessCastlingSetup SetupOfFiles(int QueensideRookFile, int KingFile, int KingsideRookFile)
{
  assert(QueensideRookFile >= 0 && QueensideRookFile <= 7);
  assert(KingFile >= 0 && KingFile <= 7);
  assert(KingsideRookFile >= 0 && KingsideRookFile <= 7);
  // Masking keeps the files within 0..7 even where asserts are compiled out, so a wanted setup can
  // never equal the 255 marker of an unbuilt one.
  return TChessCastlingSetup{static_cast<std::uint8_t>(KingFile & 7), static_cast<std::uint8_t>(QueensideRookFile & 7),
                             static_cast<std::uint8_t>(KingsideRookFile & 7)};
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
    // Added to a file, this gives a square on the first rank (0) or the eighth (56).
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

    // The span covers the start and end squares of both pieces. For standard white queen side they
    // are 4, 2, 0 and 3, so it runs from a1 to e1: b1, c1 and d1 must be empty, while the king's
    // path is only c1 to e1. An attack on b1 therefore does not matter.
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

    std::memset(c.StandardText, 0, sizeof(c.StandardText));
    WriteSquareName(c.StandardText, c.KingFrom);
    WriteSquareName(c.StandardText + 2, c.KingTo);
    // Both forms share the king's start square and the terminator, so only the last two characters
    // differ: e1g1 becomes e1h1.
    std::memcpy(c.Chess960Text, c.StandardText, sizeof(c.Chess960Text));
    WriteSquareName(c.Chess960Text + 2, c.RookFrom);

    TMoveRecord& r = MoveTable[WhiteCastleKingsideMove + i];
    // The record's squares, bitboards and score deltas stay zero; for castling they are kept in
    // CastleInfo instead.
    r = TMoveRecord{};
    r.MoveType = types[i];
    r.CastlingMask = c.CastlingMask;
    // In Chess960 a king or rook may already stand on its target square. Its two equal keys then
    // cancel under XOR, as they should for a piece that does not move.
    r.HashDelta = SideKey ^ PieceKeys[king][c.KingFrom] ^ PieceKeys[king][c.KingTo] ^ PieceKeys[rook][c.RookFrom] ^
                  PieceKeys[rook][c.RookTo];
    std::memcpy(r.uciString, chess960 ? c.Chess960Text : c.StandardText, sizeof(r.uciString));
  }
  RecordsSetup = SetupOfFiles(qFile, kFile, rFile);
}

void SetCastlingFiles(int QueensideRookFile, int KingFile, int KingsideRookFile)
{
  const TChessCastlingSetup wanted = SetupOfFiles(QueensideRookFile, KingFile, KingsideRookFile);
  // The common case, a FEN of the setup already built, writes nothing shared: a search thread still
  // unwinding may be reading these records.
  if (wanted != RecordsSetup)
    SetCastlingSetup(static_cast<char>('A' + wanted.QueensideRookFile), static_cast<char>('A' + wanted.KingFile),
                     static_cast<char>('A' + wanted.KingsideRookFile));
  // Called even when the records already match, because the masks are tracked separately and may
  // have been forgotten.
  SetCastlingMasks(QueensideRookFile, KingFile, KingsideRookFile);
}

void SetCastlingMasks(int QueensideRookFile, int KingFile, int KingsideRookFile)
{
  const TChessCastlingSetup wanted = SetupOfFiles(QueensideRookFile, KingFile, KingsideRookFile);
  if (wanted == MasksSetup)
    return;

  const int q = wanted.QueensideRookFile, k = wanted.KingFile, r = wanted.KingsideRookFile;
  // Rights lost when a move touches a square: 1 and 2 for white king and queen side, 4 and 8 for
  // black.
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
    // Looking at both ends covers a rook captured at home as well as one that leaves. In the
    // standard setup h1 takes h8 loses 1 and 4, so the mask is 5 ^ 15 = 10; a king move from e1
    // gives 3 ^ 15 = 12.
    rec.CastlingMask = static_cast<std::uint8_t>((squareRights[rec.FromSquare] | squareRights[rec.ToSquare]) ^ 15);
  }
  MasksSetup = wanted;
}

void ForgetCastlingMasks()
{
  MasksSetup = TChessCastlingSetup{255, 255, 255};
}

TChessCastlingSetup CastlingMasksSetup()
{
  return MasksSetup;
}

void SetCastlingUCIStrings(bool Chess960)
{
  // Relaxed order is enough: the flag only picks between two texts that both already exist.
  CastlingTextsChess960.store(Chess960, std::memory_order_relaxed);
}
