#include <string>

#include "board/uChessBoard.h"

namespace {

char PieceLetter(std::uint8_t APiece)
{
  static constexpr char Letters[16] = {'?', 'P', 'N', 'B', 'R', 'Q', 'K', '?', '?', 'p', 'n', 'b', 'r', 'q', 'k', '?'};
  return Letters[APiece & 15];
}

std::uint8_t PieceOfLetter(char c)
{
  switch (c)
  {
    case 'P': return WhitePawn;
    case 'N': return WhiteKnight;
    case 'B': return WhiteBishop;
    case 'R': return WhiteRook;
    case 'Q': return WhiteQueen;
    case 'K': return WhiteKing;
    case 'p': return BlackPawn;
    case 'n': return BlackKnight;
    case 'b': return BlackBishop;
    case 'r': return BlackRook;
    case 'q': return BlackQueen;
    case 'k': return BlackKing;
    default: return NoPiece;
  }
}

// A whole number with an optional sign, as a 32-bit integer; anything else is 0.
int ReadWholeNumber(std::string_view AField)
{
  std::size_t i = 0;
  bool negative = false;
  if (i < AField.size() && (AField[i] == '+' || AField[i] == '-'))
    negative = AField[i++] == '-';
  if (i == AField.size())
    return 0;
  std::int64_t value = 0;
  for (; i < AField.size(); ++i)
  {
    if (AField[i] < '0' || AField[i] > '9')
      return 0;
    value = value * 10 + (AField[i] - '0');
    if (value > 2147483648LL)
      return 0;
  }
  if (negative)
    value = -value;
  if (value > 2147483647LL)
    return 0;
  return static_cast<int>(value);
}

// Placement, side, castling, en passant and half-move clock; the full-move number is not read.
constexpr int FieldsRead = 5;

// The fields cut at every single space, so two adjacent spaces make an empty field.
void SplitFields(std::string_view AText, std::string_view (&AFields)[FieldsRead])
{
  std::size_t start = 0;
  for (std::string_view& field : AFields)
  {
    const std::size_t space = AText.find(' ', start);
    field = AText.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
    if (space == std::string_view::npos)
      return;
    start = space + 1;
  }
}

} // namespace

std::string TChessBoard::GetFEN() const
{
  std::string text;
  text.reserve(96);
  for (int rank = 7; rank >= 0; --rank)
  {
    int empty = 0;
    for (int file = 0; file < 8; ++file)
    {
      const std::uint8_t piece = fSquare[rank * 8 + file];
      if (!piece)
      {
        ++empty;
        continue;
      }
      if (empty)
        text += static_cast<char>('0' + empty);
      empty = 0;
      text += PieceLetter(piece);
    }
    if (empty)
      text += static_cast<char>('0' + empty);
    if (rank > 0)
      text += '/';
  }
  text += fSideToMove == White ? " w " : " b ";
  if (!fCastling)
    text += '-';
  else if (!fCastlingSetup.Chess960())
  {
    if (fCastling & 1)
      text += 'K';
    if (fCastling & 2)
      text += 'Q';
    if (fCastling & 4)
      text += 'k';
    if (fCastling & 8)
      text += 'q';
  }
  else
  {
    if (fCastling & 1)
      text += static_cast<char>('A' + fCastlingSetup.KingsideRookFile);
    if (fCastling & 2)
      text += static_cast<char>('A' + fCastlingSetup.QueensideRookFile);
    if (fCastling & 4)
      text += static_cast<char>('a' + fCastlingSetup.KingsideRookFile);
    if (fCastling & 8)
      text += static_cast<char>('a' + fCastlingSetup.QueensideRookFile);
  }
  text += ' ';
  if (fEP_Square)
  {
    text += static_cast<char>('a' + (fEP_Square & 7));
    text += static_cast<char>('1' + (fEP_Square >> 3));
  }
  else
    text += '-';
  text += ' ';
  text += std::to_string(fMoveCount50);
  return text;
}

bool TChessBoard::SetFEN(std::string_view AFEN)
{
  std::size_t begin = 0, end = AFEN.size();
  while (begin < end && static_cast<unsigned char>(AFEN[begin]) <= 32)
    ++begin;
  while (end > begin && static_cast<unsigned char>(AFEN[end - 1]) <= 32)
    --end;
  if (begin == end)
    return false;
  const std::string fallback = GetFEN();
  if (ParseFEN(AFEN.substr(begin, end - begin), true))
    return true;
  ParseFEN(fallback, false);
  return false;
}

// False when the placement is malformed or, with ARefuseUnsound, describes a position the engine cannot
// play soundly; the board is then half-set and the caller puts the previous position back. A missing
// field reads as an empty one, which means the same default.
bool TChessBoard::ParseFEN(std::string_view AFEN, bool ARefuseUnsound)
{
  std::string_view fields[FieldsRead];
  SplitFields(AFEN, fields);
  ClearBoard();
  if (!ParsePlacement(fields[0], ARefuseUnsound))
    return false;
  fDrawStackCount = 0;
  fDrawStackTop = 0;
  ParseSide(fields[1]);
  // The side that has just moved may not stand in check: its king could be taken.
  if (ARefuseUnsound && CheckersOf(fSideToMove ^ 1))
    return false;
  ParseCastling(fields[2]);
  ParseEnPassant(fields[3]);
  ParseMoveClock(fields[4]);
  return true;
}

bool TChessBoard::ParsePlacement(std::string_view AField, bool ARefuseUnsound)
{
  int rank = 7, file = 0;
  for (std::size_t i = 0; i < AField.size(); ++i)
  {
    const char c = AField[i];
    if (c == '/')
    {
      --rank;
      file = 0;
    }
    else if (c >= '1' && c <= '8')
      file += c - '0';
    else if (const std::uint8_t piece = PieceOfLetter(c))
    {
      if (rank < 0 || file > 7)
        return false;
      PutPiece(piece, static_cast<std::uint8_t>(rank * 8 + file));
      ++file;
    }
    else
      return false;
    if (file > 8)
    {
      file = 0;
      --rank;
    }
    if (rank < 0 && i + 1 < AField.size())
      return false;
  }
  if (!ARefuseUnsound)
    return true;
  // One king a side and no pawn on the first or last rank, or generation and make/unmake would work on
  // squares that hold no such piece.
  return PopCount(fPieceBitboard[WhiteKing]) == 1 && PopCount(fPieceBitboard[BlackKing]) == 1 &&
         !((fPieceBitboard[WhitePawn] | fPieceBitboard[BlackPawn]) & (Rank1 | Rank8));
}

// Only b or B names black. The key holds the side key when white is to move.
void TChessBoard::ParseSide(std::string_view AField)
{
  fSideToMove = AField == "b" || AField == "B" ? Black : White;
  fInCheck = CheckersOf(fSideToMove);
  if (fSideToMove == White)
    fHash ^= SideKey;
}

void TChessBoard::ParseEnPassant(std::string_view AField)
{
  fEP_Square = 0;
  if (AField.size() != 2)
    return;
  const char fileChar = AField[0] >= 'A' && AField[0] <= 'H' ? static_cast<char>(AField[0] - 'A' + 'a') : AField[0];
  if (fileChar < 'a' || fileChar > 'h' || AField[1] < '1' || AField[1] > '8')
    return;
  const int square = 8 * (AField[1] - '1') + (fileChar - 'a');
  const int file = square & 7;
  const bool rankFits = fSideToMove == White ? (square >> 3) == 5 : (square >> 3) == 2;
  const std::uint8_t ownPawn = fSideToMove == White ? WhitePawn : BlackPawn;
  const std::uint8_t enemyPawn = fSideToMove == White ? BlackPawn : WhitePawn;
  const int advanced = fSideToMove == White ? square - 8 : square + 8;
  // Besides a capturer, the square must be empty with the pawn that just advanced in front of it, or an
  // en-passant capture would take a pawn that is not there.
  if (rankFits && (EPCapturers[fSideToMove][file] & fPieceBitboard[ownPawn]) && !fSquare[square] &&
      fSquare[advanced] == enemyPawn)
  {
    fEP_Square = static_cast<std::uint8_t>(square);
    fHash ^= EPKeys[file];
  }
}

// The half-move clock keeps the low eight bits of the number; the full-move number is not read.
void TChessBoard::ParseMoveClock(std::string_view AField)
{
  fMoveCount50 = static_cast<std::uint8_t>(ReadWholeNumber(AField));
}

void TChessBoard::ParseCastling(std::string_view AField)
{
  fCastling = 0;
  if (AField.empty() || AField == "-")
    return;
  TChessCastlingSetup setup = fCastlingSetup;
  // A right whose king is off its back rank, or whose rook is not found, keeps the file held so far:
  // every file stays on the board, and the right stays as parsed for the integrity check to report.
  const bool whiteKingHome = fWhiteKingSquare < 8;
  const bool blackKingHome = fBlackKingSquare >= 56;
  const char first = AField[0];
  if ((first >= 'A' && first <= 'H') || (first >= 'a' && first <= 'h'))
  {
    // A rook file right of the king file is a king-side right, any other a queen-side one.
    auto addRight = [&](int AFile, bool AKingHome, int AKingSquare, std::uint8_t AKingside, std::uint8_t AQueenside) {
      if (AKingHome)
        setup.KingFile = static_cast<std::uint8_t>(AKingSquare & 7);
      if (AFile > setup.KingFile)
      {
        fCastling |= AKingside;
        setup.KingsideRookFile = static_cast<std::uint8_t>(AFile);
      }
      else
      {
        fCastling |= AQueenside;
        setup.QueensideRookFile = static_cast<std::uint8_t>(AFile);
      }
    };
    for (const char c : AField)
    {
      if (c >= 'A' && c <= 'H')
        addRight(c - 'A', whiteKingHome, fWhiteKingSquare, 1, 2);
      else if (c >= 'a' && c <= 'h')
        addRight(c - 'a', blackKingHome, fBlackKingSquare, 4, 8);
    }
  }
  else
  {
    setup = StandardCastlingSetup;
    // The outermost rook on the letter's side of the king; a rook on the other side is not a castling
    // rook for that letter.
    auto outermostRook = [this](int base, std::uint8_t rook, int from, int step, int past) {
      for (int f = from; f != past; f += step)
        if (fSquare[base + f] == rook)
          return f;
      return -1;
    };
    for (const char c : AField)
    {
      const bool white = c == 'K' || c == 'Q';
      if (!white && c != 'k' && c != 'q')
        continue;
      if (white && whiteKingHome)
        setup.KingFile = fWhiteKingSquare;
      else if (!white && blackKingHome)
        setup.KingFile = static_cast<std::uint8_t>(fBlackKingSquare - 56);
      const int base = white ? 0 : 56;
      const std::uint8_t rook = white ? WhiteRook : BlackRook;
      int rookFile;
      if (c == 'K' || c == 'k')
      {
        fCastling |= white ? 1 : 4;
        if ((rookFile = outermostRook(base, rook, 7, -1, setup.KingFile)) >= 0)
          setup.KingsideRookFile = static_cast<std::uint8_t>(rookFile);
      }
      else
      {
        fCastling |= white ? 2 : 8;
        if ((rookFile = outermostRook(base, rook, 0, 1, setup.KingFile)) >= 0)
          setup.QueensideRookFile = static_cast<std::uint8_t>(rookFile);
      }
    }
  }
  // Rebuilds the shared castle records and castling moves, and the masks when they were built for
  // another setup (by any board).
  SetCastlingFiles(setup.QueensideRookFile, setup.KingFile, setup.KingsideRookFile);
  fHash ^= CastleKeys[fCastling];
  fCastlingSetup = setup;
}
