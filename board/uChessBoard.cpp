#include "board/uChessBoard.h"

#include <cstring>

#include "board/uChessMisc.h"
#include "platform/Clipboard.h"

namespace {

constexpr std::uint64_t FileA = 0x0101010101010101ULL;
constexpr std::uint64_t FileH = 0x8080808080808080ULL;
constexpr std::uint64_t Rank1 = 0x00000000000000FFULL;
constexpr std::uint64_t Rank3 = 0x0000000000FF0000ULL;
constexpr std::uint64_t Rank6 = 0x0000FF0000000000ULL;
constexpr std::uint64_t Rank8 = 0xFF00000000000000ULL;

constexpr std::uint64_t Bit(int ASquare)
{
  return std::uint64_t{1} << ASquare;
}

// Everything that differs between the colours, looked up from the side to move.
template <int Us>
struct Side
{
  static constexpr int Them = 1 - Us;
  static constexpr std::uint8_t Base = Us == White ? 0 : 8;
  static constexpr std::uint8_t EnemyBase = Us == White ? 8 : 0;
  static constexpr std::uint8_t PawnCode = Base + Pawn;
  static constexpr std::uint8_t RookCode = Base + Rook;
  static constexpr std::uint64_t PromotionRank = Us == White ? Rank8 : Rank1;
  static constexpr std::uint64_t BackRank = Us == White ? Rank1 : Rank8;
  static constexpr std::uint64_t StartRank = Us == White ? Rank1 << 8 : Rank8 >> 8;
  // Single pushes that land here may push on: ranks 3 (white) and 6 (black).
  static constexpr std::uint64_t DoubleStepRank = Us == White ? Rank3 : Rank6;
  static constexpr int Up = Us == White ? 8 : -8;
  // Pawn captures in the order both colours share in square arithmetic: the 9-step first.
  static constexpr int FirstStep = Us == White ? 9 : -9;
  static constexpr int SecondStep = Us == White ? 7 : -7;
  static constexpr std::uint8_t KingsideRight = Us == White ? 1 : 4;
  static constexpr std::uint8_t QueensideRight = Us == White ? 2 : 8;
  static constexpr int KingsideCastle = Us == White ? 0 : 2;
  static constexpr std::uint16_t KingsideMove = Us == White ? WhiteCastleKingsideMove : BlackCastleKingsideMove;
  // Promotion pieces for pushes and ordinary captures: queen, knight, bishop, rook.
  static constexpr std::uint8_t Promotions[4] = {Base + Queen, Base + Knight, Base + Bishop, Base + Rook};
  // A pinned pawn taking its pinner promotes as queen, knight, rook, bishop.
  static constexpr std::uint8_t PinnedPromotions[4] = {Base + Queen, Base + Knight, Base + Rook, Base + Bishop};

  static constexpr std::uint64_t PushUp(std::uint64_t b) { return Us == White ? b << 8 : b >> 8; }
  static constexpr std::uint64_t FirstCaptures(std::uint64_t pawns)
  {
    return Us == White ? (pawns & ~FileH) << 9 : (pawns & ~FileA) >> 9;
  }
  static constexpr std::uint64_t SecondCaptures(std::uint64_t pawns)
  {
    return Us == White ? (pawns & ~FileA) << 7 : (pawns & ~FileH) >> 7;
  }
  static const std::uint64_t* EPMask(int AFromFile)
  {
    return Us == White ? EPMaskWhite[AFromFile] : EPMaskBlack[AFromFile];
  }
};

bool IsSingleSquare(std::uint64_t b)
{
  return b && !(b & (b - 1));
}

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
int ParseClock(std::string_view AField)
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

} // namespace

// ---- life cycle, copy, placement ----

TChessBoard::TChessBoard(bool ASetFEN)
{
  std::memset(fSquare, 0, sizeof(fSquare));
  std::memset(fPieceBitboard, 0, sizeof(fPieceBitboard));
  fAllWhitePieces = fAllBlackPieces = 0;
  fSideToMove = fWhiteKingSquare = fBlackKingSquare = fEP_Square = fCastling = 0;
  fHash = 0;
  fGameStage = 0;
  fMiddleGame = fEndgame = 0;
  fCastlingSetup = TChessCastlingSetup{0, 0, 0};
  fInCheck = 0;
  fMoveCount50 = 0;
  std::memset(fDrawStack, 0, sizeof(fDrawStack));
  fDrawStackCount = fDrawStackTop = 0;
  std::memset(seeAttackers, 0, sizeof(seeAttackers));
  std::memset(seeDepth, 0, sizeof(seeDepth));
  if (ASetFEN)
    SetFEN(StartPositionFEN);
}

void TChessBoard::Copy(const TChessBoard& ABoard)
{
  if (&ABoard == this)
    return;
  fWhiteKingSquare = ABoard.fWhiteKingSquare;
  fBlackKingSquare = ABoard.fBlackKingSquare;
  std::memcpy(fSquare, ABoard.fSquare, sizeof(fSquare));
  std::memcpy(fPieceBitboard, ABoard.fPieceBitboard, sizeof(fPieceBitboard));
  fAllWhitePieces = ABoard.fAllWhitePieces;
  fAllBlackPieces = ABoard.fAllBlackPieces;
  fSideToMove = ABoard.fSideToMove;
  fEP_Square = ABoard.fEP_Square;
  fCastling = ABoard.fCastling;
  fHash = ABoard.fHash;
  fGameStage = ABoard.fGameStage;
  fMiddleGame = ABoard.fMiddleGame;
  fEndgame = ABoard.fEndgame;
  fCastlingSetup = ABoard.fCastlingSetup;
  fInCheck = ABoard.fInCheck;
  fMoveCount50 = ABoard.fMoveCount50;
  std::memcpy(fDrawStack, ABoard.fDrawStack, sizeof(fDrawStack));
  fDrawStackCount = ABoard.fDrawStackCount;
  fDrawStackTop = ABoard.fDrawStackTop;
}

void TChessBoard::PutPiece(std::uint8_t APiece, std::uint8_t ASquare)
{
  fPieceBitboard[APiece] |= Bit(ASquare);
  if (APiece & BlackPieceBit)
    fAllBlackPieces |= Bit(ASquare);
  else
    fAllWhitePieces |= Bit(ASquare);
  fSquare[ASquare] = APiece;
  if (APiece == WhiteKing)
    fWhiteKingSquare = ASquare;
  else if (APiece == BlackKing)
    fBlackKingSquare = ASquare;
  fHash ^= PieceKeys[APiece][ASquare];
  fMiddleGame += PSTMiddlegame[APiece][ASquare];
  fEndgame += PSTEndgame[APiece][ASquare];
  fGameStage = static_cast<std::uint8_t>(fGameStage + StageWeight[APiece & 7]);
}

void TChessBoard::ClearBoard()
{
  std::memset(fSquare, 0, sizeof(fSquare));
  std::memset(fPieceBitboard, 0, sizeof(fPieceBitboard));
  fAllWhitePieces = fAllBlackPieces = 0;
  fWhiteKingSquare = fBlackKingSquare = 0;
  fEP_Square = fCastling = fSideToMove = 0;
  fInCheck = 0;
  fGameStage = 0;
  fMiddleGame = fEndgame = 0;
  fHash = 0;
}

// ---- evaluation, flip, clipboard ----

std::int32_t TChessBoard::Evaluation() const
{
  const std::int32_t stage = fGameStage > 24 ? 24 : fGameStage;
  const std::int32_t value = (stage * fMiddleGame + (24 - stage) * fEndgame) / 24;
  return fSideToMove == White ? value : -value;
}

void TChessBoard::Flip()
{
  TChessBoard scratch(false);
  scratch.Copy(*this);
  ClearBoard();
  for (int s = 0; s < 64; ++s)
    if (scratch.fSquare[s])
      PutPiece(static_cast<std::uint8_t>(scratch.fSquare[s] ^ BlackPieceBit), static_cast<std::uint8_t>(s ^ 56));
  fEP_Square = scratch.fEP_Square ? static_cast<std::uint8_t>(scratch.fEP_Square ^ 56) : 0;
  fCastling = static_cast<std::uint8_t>(((scratch.fCastling & 3) << 2) | ((scratch.fCastling & 12) >> 2));
  // The shared castling tables (records and masks) follow this board's setup.
  SetCastlingFiles(fCastlingSetup.QueensideRookFile, fCastlingSetup.KingFile, fCastlingSetup.KingsideRookFile);
  fSideToMove = scratch.fSideToMove ^ 1;
  fInCheck = FlipBitboard(scratch.fInCheck);
  if (fSideToMove == White)
    fHash ^= SideKey;
  fHash ^= CastleKeys[fCastling];
  if (fEP_Square)
    fHash ^= EPKeys[fEP_Square & 7];
}

void TChessBoard::CopyFEN() const
{
  try
  {
    platform::CopyTextToClipboard(GetFEN());
  }
  catch (...)
  {}
}

// ---- FEN ----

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

std::uint64_t TChessBoard::CheckersOf(int AColor) const
{
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  return AColor == White ? FullCheck<Black>(fWhiteKingSquare, occ) : FullCheck<White>(fBlackKingSquare, occ);
}

// False when the placement is malformed or, with ARefuseUnsound, describes a position the engine cannot
// play soundly; the board is then half-set and the caller puts the previous position back.
bool TChessBoard::ParseFEN(std::string_view AFEN, bool ARefuseUnsound)
{
  std::string_view fields[6];
  int fieldCount = 0;
  {
    std::size_t start = 0;
    while (fieldCount < 6)
    {
      const std::size_t space = AFEN.find(' ', start);
      fields[fieldCount++] =
          AFEN.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start);
      if (space == std::string_view::npos)
        break;
      start = space + 1;
    }
  }

  ClearBoard();
  {
    const std::string_view placement = fields[0];
    int rank = 7, file = 0;
    for (std::size_t i = 0; i < placement.size(); ++i)
    {
      const char c = placement[i];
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
      if (rank < 0 && i + 1 < placement.size())
        return false;
    }
  }
  if (ARefuseUnsound)
  {
    // One king a side and no pawn on the first or last rank, or generation and make/unmake would work
    // on squares that hold no such piece.
    if (PopCount(fPieceBitboard[WhiteKing]) != 1 || PopCount(fPieceBitboard[BlackKing]) != 1)
      return false;
    if ((fPieceBitboard[WhitePawn] | fPieceBitboard[BlackPawn]) & (Rank1 | Rank8))
      return false;
  }

  fCastling = 0;
  fEP_Square = 0;
  fSideToMove = White;
  fMoveCount50 = 0;
  fDrawStackCount = 0;
  fDrawStackTop = 0;
  fInCheck = CheckersOf(White);
  fHash ^= SideKey;
  if (fieldCount >= 2 && (fields[1] == "b" || fields[1] == "B"))
  {
    fSideToMove = Black;
    fInCheck = CheckersOf(Black);
    fHash ^= SideKey;
  }
  // The side that has just moved may not stand in check: its king could be taken.
  if (ARefuseUnsound && CheckersOf(fSideToMove ^ 1))
    return false;
  if (fieldCount < 3)
    return true;

  ParseCastling(fields[2]);
  if (fieldCount < 4)
    return true;

  const std::string_view ep = fields[3];
  if (ep.size() == 2)
  {
    const char fileChar = ep[0] >= 'A' && ep[0] <= 'H' ? static_cast<char>(ep[0] - 'A' + 'a') : ep[0];
    if (fileChar >= 'a' && fileChar <= 'h' && ep[1] >= '1' && ep[1] <= '8')
    {
      const int square = 8 * (ep[1] - '1') + (fileChar - 'a');
      const int file = square & 7;
      const bool rankFits = fSideToMove == White ? (square >> 3) == 5 : (square >> 3) == 2;
      const std::uint8_t ownPawn = fSideToMove == White ? WhitePawn : BlackPawn;
      const std::uint8_t enemyPawn = fSideToMove == White ? BlackPawn : WhitePawn;
      const int advanced = fSideToMove == White ? square - 8 : square + 8;
      // Besides a capturer, the square must be empty with the pawn that just advanced in front of it,
      // or an en-passant capture would take a pawn that is not there.
      if (rankFits && (EPCapturers[fSideToMove][file] & fPieceBitboard[ownPawn]) && !fSquare[square] &&
          fSquare[advanced] == enemyPawn)
      {
        fEP_Square = static_cast<std::uint8_t>(square);
        fHash ^= EPKeys[file];
      }
    }
  }
  if (fieldCount < 5)
    return true;

  fMoveCount50 = static_cast<std::uint8_t>(ParseClock(fields[4]));
  return true;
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

// ---- recomputation and integrity ----

std::uint8_t TChessBoard::CalculateGameStage() const
{
  const int knights = PopCount(fPieceBitboard[WhiteKnight] | fPieceBitboard[BlackKnight]);
  const int bishops = PopCount(fPieceBitboard[WhiteBishop] | fPieceBitboard[BlackBishop]);
  const int rooks = PopCount(fPieceBitboard[WhiteRook] | fPieceBitboard[BlackRook]);
  const int queens = PopCount(fPieceBitboard[WhiteQueen] | fPieceBitboard[BlackQueen]);
  const std::uint8_t stage = static_cast<std::uint8_t>(StageWeight[Knight] * knights + StageWeight[Bishop] * bishops +
                                                       StageWeight[Rook] * rooks + StageWeight[Queen] * queens);
  return stage >= 24 ? 24 : stage;
}

std::int32_t TChessBoard::FullEvaluation() const
{
  std::int32_t mg = 0, eg = 0;
  for (int s = 0; s < 64; ++s)
  {
    mg += PSTMiddlegame[fSquare[s]][s];
    eg += PSTEndgame[fSquare[s]][s];
  }
  const std::int32_t stage = CalculateGameStage();
  const std::int32_t value = (stage * mg + (24 - stage) * eg) / 24;
  return fSideToMove == White ? value : -value;
}

std::uint64_t TChessBoard::CalculateHash() const
{
  std::uint64_t key = fSideToMove == White ? SideKey : 0;
  for (int s = 0; s < 64; ++s)
    if (fSquare[s])
      key ^= PieceKeys[fSquare[s]][s];
  if (fEP_Square)
    key ^= EPKeys[fEP_Square & 7];
  return key ^ CastleKeys[fCastling];
}

bool TChessBoard::Integrity() const
{
  for (int s = 0; s < 64; ++s)
    if (fSquare[s] && (fSquare[s] > 14 || !(fPieceBitboard[fSquare[s]] & Bit(s))))
      return false;
  for (int p = 0; p < 15; ++p)
  {
    std::uint64_t b = fPieceBitboard[p];
    while (b)
      if (fSquare[PopFirstSquare(b)] != p)
        return false;
  }
  std::uint64_t white = 0, black = 0;
  for (int p = WhitePawn; p <= WhiteKing; ++p)
    white |= fPieceBitboard[p];
  for (int p = BlackPawn; p <= BlackKing; ++p)
    black |= fPieceBitboard[p];
  if (fAllWhitePieces != white || fAllBlackPieces != black)
    return false;
  if (fSquare[fWhiteKingSquare] != WhiteKing || fSquare[fBlackKingSquare] != BlackKing)
    return false;
  if (fInCheck != CheckersOf(fSideToMove))
    return false;
  if (fHash != CalculateHash())
    return false;
  if (FullEvaluation() != Evaluation())
    return false;
  const TChessCastlingSetup& c = fCastlingSetup;
  if ((fCastling & 1) && (fSquare[c.KingFile] != WhiteKing || fSquare[c.KingsideRookFile] != WhiteRook))
    return false;
  if ((fCastling & 2) && (fSquare[c.KingFile] != WhiteKing || fSquare[c.QueensideRookFile] != WhiteRook))
    return false;
  if ((fCastling & 4) && (fSquare[56 + c.KingFile] != BlackKing || fSquare[56 + c.KingsideRookFile] != BlackRook))
    return false;
  if ((fCastling & 8) && (fSquare[56 + c.KingFile] != BlackKing || fSquare[56 + c.QueensideRookFile] != BlackRook))
    return false;
  return true;
}

// ---- check test, draws ----

std::uint64_t TChessBoard::GetInCheck(std::uint8_t AColor, std::uint8_t APiece, std::uint8_t AFrom,
                                      std::uint8_t ATo) const
{
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  if (AColor == White)
    return DiscoveredCheck<Black>(fWhiteKingSquare, AFrom, occ) |
           DirectCheck<Black>(fWhiteKingSquare, APiece, ATo, occ);
  return DiscoveredCheck<White>(fBlackKingSquare, AFrom, occ) | DirectCheck<White>(fBlackKingSquare, APiece, ATo, occ);
}

bool TChessBoard::IsRepetitionDraw() const
{
  const int n = fMoveCount50;
  if (n < 4)
    return false;
  if (n >= 100)
    return !IsCheckmate();
  for (int k = 4; k < fDrawStackCount && k < n; k += 2)
    if (fDrawStack[DrawIndex(k)] == fHash)
      return true;
  return false;
}

// ---- attack maps ----

template <int Us>
std::uint64_t TChessBoard::Attacks(std::uint64_t AOccupied) const
{
  constexpr std::uint8_t Base = Side<Us>::Base;
  const std::uint64_t pawns = fPieceBitboard[Base + Pawn];
  std::uint64_t a = Side<Us>::FirstCaptures(pawns) | Side<Us>::SecondCaptures(pawns) | KingAttacks[KingSq<Us>()];
  std::uint64_t b = fPieceBitboard[Base + Knight];
  while (b)
    a |= KnightAttacks[PopFirstSquare(b)];
  b = fPieceBitboard[Base + Bishop] | fPieceBitboard[Base + Queen];
  while (b)
    a |= BishopAttacks(PopFirstSquare(b), AOccupied);
  b = fPieceBitboard[Base + Rook] | fPieceBitboard[Base + Queen];
  while (b)
    a |= RookAttacks(PopFirstSquare(b), AOccupied);
  return a;
}

std::uint64_t TChessBoard::WhiteAttacks(std::uint64_t AOccupied) const
{
  return Attacks<White>(AOccupied);
}

std::uint64_t TChessBoard::BlackAttacks(std::uint64_t AOccupied) const
{
  return Attacks<Black>(AOccupied);
}

// ---- generation ----

// Generators write through a cursor kept in a register and set the list's count once at the end; like
// TMoveList::Add it drops moves past the capacity.
struct TChessBoard::TMoveWriter
{
  TMoveList& List;
  std::uint16_t* Next;
  std::uint16_t* const End;

  explicit TMoveWriter(TMoveList& AList)
      : List(AList), Next(AList.Move.data()), End(AList.Move.data() + TMoveList::Capacity)
  {}
  ~TMoveWriter() { List.Count = static_cast<std::uint8_t>(Next - List.Move.data()); }
  TMoveWriter(const TMoveWriter&) = delete;
  TMoveWriter& operator=(const TMoveWriter&) = delete;

  void Add(std::uint16_t AMove)
  {
    if (Next != End)
      *Next++ = AMove;
  }
};

namespace {

using TMoveWriter = TChessBoard::TMoveWriter;

inline void AddSquares(TMoveWriter& AList, std::uint64_t ATargets, const std::uint16_t* ALookup)
{
  while (ATargets)
    AList.Add(ALookup[PopFirstSquare(ATargets)]);
}

inline void AddCaptures(TMoveWriter& AList, std::uint64_t ATargets, const std::uint16_t (*ALookup)[16],
                        const std::uint8_t* ASquares)
{
  while (ATargets)
  {
    const int to = PopFirstSquare(ATargets);
    AList.Add(ALookup[to][ASquares[to]]);
  }
}

template <int Kind, int Us>
inline void AddPieceMoves(TMoveWriter& AList, int AFrom, std::uint64_t AQuiet, std::uint64_t ACaptures,
                          const std::uint8_t* ASquares)
{
  AddSquares(AList, AQuiet, QuietMoveLookup[Us][Kind][AFrom]);
  AddCaptures(AList, ACaptures, CaptureLookup[Kind][AFrom], ASquares);
}

inline void AddPromotions(TMoveWriter& AList, int ATo, const std::uint8_t (&APieces)[4])
{
  for (const std::uint8_t p : APieces)
    AList.Add(PromotionLookup[ATo][p]);
}

inline void AddPromotionCaptures(TMoveWriter& AList, int AFrom, int ATo, std::uint8_t ACaptured,
                                 const std::uint8_t (&APieces)[4])
{
  for (const std::uint8_t p : APieces)
    AList.Add(PromotionCaptureLookup[AFrom][ATo][ACaptured][p]);
}

// What each generator adds of a kind of move.
enum TGenerate
{
  gAll,
  gCaptures,
  gQuiet
};

} // namespace

template <int Us>
void TChessBoard::AddEnPassant(TMoveWriter& AMoveList, bool AInCheck) const
{
  using S = Side<Us>;
  if (!fEP_Square)
    return;
  const int f = fEP_Square & 7;
  const int king = KingSq<Us>();
  // In check only the pawn that just advanced can be the checker taken this way. Its square is tested
  // for bishops too: a FEN can have that pawn shield the king from one.
  if (AInCheck && FirstSquare(fInCheck) != fEP_Square - S::Up)
    return;
  constexpr std::uint8_t E = S::EnemyBase;
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  const std::uint64_t rooks = (fPieceBitboard[E + Rook] | fPieceBitboard[E + Queen]) & RookRays[king];
  const std::uint64_t bishops = (fPieceBitboard[E + Bishop] | fPieceBitboard[E + Queen]) & BishopRays[king];
  std::uint64_t candidates = fPieceBitboard[S::PawnCode] & EPCapturers[Us][f];
  while (candidates)
  {
    const int g = PopFirstSquare(candidates) & 7;
    const std::uint64_t after = occ ^ S::EPMask(g)[f];
    bool legal = true;
    for (std::uint64_t b = rooks; b && legal;)
      legal = (Between[king][PopFirstSquare(b)] & after) != 0;
    for (std::uint64_t b = bishops; b && legal;)
      legal = (Between[king][PopFirstSquare(b)] & after) != 0;
    if (legal)
      AMoveList.Add(EnPassantLookup[Us][g][f]);
  }
}

template <int Us>
void TChessBoard::AddCastlings(TMoveWriter& AMoveList, std::uint64_t AAttacked) const
{
  using S = Side<Us>;
  constexpr std::uint8_t E = S::EnemyBase;
  const int king = KingSq<Us>();
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  const std::uint64_t enemyRooks = fPieceBitboard[E + Rook] | fPieceBitboard[E + Queen];
  for (int side = 0; side < 2; ++side)
  {
    if (!(fCastling & (side == 0 ? S::KingsideRight : S::QueensideRight)))
      continue;
    const TCastleInfo& c = CastleInfo[S::KingsideCastle + side];
    // A right that a FEN granted without its king and rook in place is never played.
    if (c.KingFrom != king || fSquare[c.RookFrom] != S::RookCode)
      continue;
    if ((c.EmptySquares & occ) || (c.KingPath & AAttacked))
      continue;
    // The castling rook may be all that shields the king's path from a rook or queen on the back rank.
    if ((enemyRooks & S::BackRank) && (AAttacked & Bit(c.RookFrom)) &&
        (RookAttacks(king, occ & ~Bit(c.RookFrom)) & enemyRooks))
      continue;
    AMoveList.Add(static_cast<std::uint16_t>(S::KingsideMove + side));
  }
}

namespace {

// Pinned pieces and their moves along the pin line, for the generators not in check. Returns the
// pinned set.
template <int Us, TGenerate What>
std::uint64_t GeneratePinned(TMoveWriter& AList, const std::uint64_t* APieces, const std::uint8_t* ASquares, int AKing,
                             std::uint64_t AOwn, std::uint64_t AOccupied)
{
  using S = Side<Us>;
  constexpr std::uint8_t B = S::Base;
  constexpr std::uint8_t E = S::EnemyBase;
  std::uint64_t pinned = 0;
  const std::uint64_t targets = ~AOwn;

  std::uint64_t pinners = (APieces[E + Bishop] | APieces[E + Queen]) & BishopRays[AKing];
  while (pinners)
  {
    const int p = PopFirstSquare(pinners);
    const std::uint64_t line = Between[AKing][p];
    const std::uint64_t blockers = line & AOccupied;
    if (!IsSingleSquare(blockers) || !(blockers & AOwn))
      continue;
    pinned |= blockers;
    const int sq = FirstSquare(blockers);
    const std::uint8_t piece = ASquares[sq];
    if (piece == B + Pawn)
    {
      if (What != gQuiet && (p == sq + S::FirstStep || p == sq + S::SecondStep))
      {
        if (Bit(p) & S::PromotionRank)
          AddPromotionCaptures(AList, sq, p, ASquares[p], S::PinnedPromotions);
        else
          AList.Add(PawnCaptureLookup[sq][p][ASquares[p]]);
      }
    }
    else if (piece == B + Bishop || piece == B + Queen)
    {
      const std::uint64_t moves = BishopAttacks(sq, AOccupied) & targets;
      const int kind = piece & 7;
      if (What != gQuiet)
        AList.Add(CaptureLookup[kind][sq][p][ASquares[p]]);
      if (What != gCaptures)
        AddSquares(AList, moves & line, QuietMoveLookup[Us][kind][sq]);
    }
  }

  pinners = (APieces[E + Rook] | APieces[E + Queen]) & RookRays[AKing];
  while (pinners)
  {
    const int p = PopFirstSquare(pinners);
    const std::uint64_t line = Between[AKing][p];
    const std::uint64_t blockers = line & AOccupied;
    if (!IsSingleSquare(blockers) || !(blockers & AOwn))
      continue;
    pinned |= blockers;
    const int sq = FirstSquare(blockers);
    const std::uint8_t piece = ASquares[sq];
    if (piece == B + Pawn)
    {
      if (What != gCaptures && (p & 7) == (sq & 7))
      {
        const int one = sq + S::Up;
        if (!ASquares[one])
        {
          AList.Add(PawnPushLookup[Us][one]);
          if ((Bit(sq) & S::StartRank) && !ASquares[one + S::Up])
            AList.Add(DoublePushLookup[Us][one + S::Up]);
        }
      }
    }
    else if (piece == B + Rook || piece == B + Queen)
    {
      const std::uint64_t moves = RookAttacks(sq, AOccupied) & targets;
      const int kind = piece & 7;
      if (What != gQuiet)
        AList.Add(CaptureLookup[kind][sq][p][ASquares[p]]);
      if (What != gCaptures)
        AddSquares(AList, moves & line, QuietMoveLookup[Us][kind][sq]);
    }
  }
  return pinned;
}

// Pawn captures toward one side: those that do not promote, then the promotions, ascending.
template <int Us>
inline void AddPawnCaptures(TMoveWriter& AList, std::uint64_t ATargets, int AStep, const std::uint8_t* ASquares)
{
  using S = Side<Us>;
  std::uint64_t plain = ATargets & ~S::PromotionRank;
  while (plain)
  {
    const int to = PopFirstSquare(plain);
    AList.Add(PawnCaptureLookup[to - AStep][to][ASquares[to]]);
  }
  std::uint64_t promoting = ATargets & S::PromotionRank;
  while (promoting)
  {
    const int to = PopFirstSquare(promoting);
    AddPromotionCaptures(AList, to - AStep, to, ASquares[to], S::Promotions);
  }
}

template <int Us, TGenerate What>
void GenerateFor(const std::uint64_t* APieces, const std::uint8_t* ASquares, int AKing, std::uint64_t AOwn,
                 std::uint64_t AOpponent, TMoveWriter& AList)
{
  using S = Side<Us>;
  constexpr std::uint8_t B = S::Base;
  const std::uint64_t occ = AOwn | AOpponent;
  const std::uint64_t empty = ~occ;
  const std::uint64_t pinned = GeneratePinned<Us, What>(AList, APieces, ASquares, AKing, AOwn, occ);
  const std::uint64_t free = ~pinned;

  const std::uint64_t pawns = APieces[B + Pawn] & free;
  const std::uint64_t pushed = S::PushUp(pawns) & empty;
  if (What != gCaptures)
  {
    AddSquares(AList, pushed & ~S::PromotionRank, PawnPushLookup[Us]);
    AddSquares(AList, S::PushUp(pushed & S::DoubleStepRank) & empty, DoublePushLookup[Us]);
  }
  if (What != gQuiet)
  {
    std::uint64_t promoting = pushed & S::PromotionRank;
    while (promoting)
      AddPromotions(AList, PopFirstSquare(promoting), S::Promotions);
    AddPawnCaptures<Us>(AList, S::FirstCaptures(pawns) & AOpponent, S::FirstStep, ASquares);
    AddPawnCaptures<Us>(AList, S::SecondCaptures(pawns) & AOpponent, S::SecondStep, ASquares);
  }

  const std::uint64_t quietMask = What == gCaptures ? 0 : empty;
  const std::uint64_t captureMask = What == gQuiet ? 0 : AOpponent;
  for (std::uint64_t b = APieces[B + Knight] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t t = KnightAttacks[from];
    AddPieceMoves<Knight, Us>(AList, from, t & quietMask, t & captureMask, ASquares);
  }
  for (std::uint64_t b = APieces[B + Bishop] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t t = BishopAttacks(from, occ);
    AddPieceMoves<Bishop, Us>(AList, from, t & quietMask, t & captureMask, ASquares);
  }
  for (std::uint64_t b = APieces[B + Rook] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t t = RookAttacks(from, occ);
    AddPieceMoves<Rook, Us>(AList, from, t & quietMask, t & captureMask, ASquares);
  }
  for (std::uint64_t b = APieces[B + Queen] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t t = RookAttacks(from, occ) | BishopAttacks(from, occ);
    AddPieceMoves<Queen, Us>(AList, from, t & quietMask, t & captureMask, ASquares);
  }
}

} // namespace

template <int By>
std::uint64_t TChessBoard::AttackedSquares(std::uint64_t ASquares, std::uint64_t AOccupied) const
{
  constexpr std::uint8_t Base = Side<By>::Base;
  std::uint64_t attacked = 0;
  while (ASquares)
  {
    const int s = PopFirstSquare(ASquares);
    // A white pawn attacks s from the squares a black pawn on s would attack, and the other way round.
    const std::uint64_t pawnSources = By == White ? PawnAttacksBlack[s] : PawnAttacksWhite[s];
    if ((pawnSources & fPieceBitboard[Base + Pawn]) || (KnightAttacks[s] & fPieceBitboard[Base + Knight]) ||
        (KingAttacks[s] & fPieceBitboard[Base + King]) ||
        (BishopAttacks(s, AOccupied) & (fPieceBitboard[Base + Bishop] | fPieceBitboard[Base + Queen])) ||
        (RookAttacks(s, AOccupied) & (fPieceBitboard[Base + Rook] | fPieceBitboard[Base + Queen])))
      attacked |= Bit(s);
  }
  return attacked;
}

// The opponent's attacks where the king's moves and castlings need them: a whole map when castling is
// possible or the king has many targets, else a test of each target square, which is cheaper for a king
// hemmed in by its own pieces. Only the squares of ANeeded are exact.
template <int Us>
std::uint64_t TChessBoard::KingDanger(std::uint64_t ANeeded, std::uint64_t AOccupied, bool ACastling) const
{
  if (ACastling || PopCount(ANeeded) > 2)
    return Attacks<1 - Us>(AOccupied);
  return AttackedSquares<1 - Us>(ANeeded, AOccupied);
}

template <int Us>
bool TChessBoard::MayCastle() const
{
  using S = Side<Us>;
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  return ((fCastling & S::KingsideRight) && !(CastleInfo[S::KingsideCastle].EmptySquares & occ)) ||
         ((fCastling & S::QueensideRight) && !(CastleInfo[S::KingsideCastle + 1].EmptySquares & occ));
}

template <int Us>
void TChessBoard::GenerateAll(TMoveList& AMoveList) const
{
  TMoveWriter w(AMoveList);
  const int king = KingSq<Us>();
  const std::uint64_t own = Own<Us>(), opp = Other<Us>();
  GenerateFor<Us, gAll>(fPieceBitboard, fSquare, king, own, opp, w);
  const bool castling = MayCastle<Us>();
  std::uint64_t t = KingAttacks[king] & ~own;
  const std::uint64_t attacked = KingDanger<Us>(t, own | opp, castling);
  t &= ~attacked;
  AddPieceMoves<King, Us>(w, king, t & ~opp, t & opp, fSquare);
  AddEnPassant<Us>(w, false);
  if (castling)
    AddCastlings<Us>(w, attacked);
}

template <int Us>
void TChessBoard::GenerateCapturesOf(TMoveList& AMoveList) const
{
  TMoveWriter w(AMoveList);
  const int king = KingSq<Us>();
  const std::uint64_t own = Own<Us>(), opp = Other<Us>();
  GenerateFor<Us, gCaptures>(fPieceBitboard, fSquare, king, own, opp, w);
  const std::uint64_t t = KingAttacks[king] & opp;
  AddPieceMoves<King, Us>(w, king, 0, t & ~KingDanger<Us>(t, own | opp, false), fSquare);
  AddEnPassant<Us>(w, false);
}

template <int Us>
void TChessBoard::GenerateQuietOf(TMoveList& AMoveList) const
{
  TMoveWriter w(AMoveList);
  const int king = KingSq<Us>();
  const std::uint64_t own = Own<Us>(), opp = Other<Us>();
  GenerateFor<Us, gQuiet>(fPieceBitboard, fSquare, king, own, opp, w);
  const bool castling = MayCastle<Us>();
  const std::uint64_t t = KingAttacks[king] & ~(own | opp);
  const std::uint64_t attacked = KingDanger<Us>(t, own | opp, castling);
  AddPieceMoves<King, Us>(w, king, t & ~attacked, 0, fSquare);
  if (castling)
    AddCastlings<Us>(w, attacked);
}

template <int Us>
void TChessBoard::GenerateEvasions(TMoveList& AMoveList) const
{
  using S = Side<Us>;
  constexpr std::uint8_t B = S::Base;
  constexpr std::uint8_t E = S::EnemyBase;
  TMoveWriter w(AMoveList);
  const int king = KingSq<Us>();
  const std::uint64_t own = Own<Us>(), opp = Other<Us>();
  const std::uint64_t occ = own | opp;
  const std::uint64_t empty = ~occ;
  // Sliders see through the king's square, so the king never steps back along a checking line.
  std::uint64_t t = KingAttacks[king] & ~own;
  t &= ~KingDanger<Us>(t, occ & ~Bit(king), false);
  AddPieceMoves<King, Us>(w, king, t & ~opp, t & opp, fSquare);
  // Two checkers (or more, from a FEN) leave only king moves; so does a call without check.
  if (!fInCheck || (fInCheck & (fInCheck - 1)))
    return;

  const int checker = FirstSquare(fInCheck);
  const std::uint64_t block = Between[king][checker];
  const std::uint64_t evasion = block | Bit(checker);
  std::uint64_t pinned = 0;
  for (std::uint64_t b = (fPieceBitboard[E + Bishop] | fPieceBitboard[E + Queen]) & BishopRays[king]; b;)
  {
    const std::uint64_t blockers = Between[king][PopFirstSquare(b)] & occ;
    if (IsSingleSquare(blockers))
      pinned |= blockers;
  }
  for (std::uint64_t b = (fPieceBitboard[E + Rook] | fPieceBitboard[E + Queen]) & RookRays[king]; b;)
  {
    const std::uint64_t blockers = Between[king][PopFirstSquare(b)] & occ;
    if (IsSingleSquare(blockers))
      pinned |= blockers;
  }
  const std::uint64_t free = ~pinned;

  const std::uint64_t pawns = fPieceBitboard[B + Pawn] & free;
  const std::uint64_t pushed = S::PushUp(pawns) & empty;
  AddSquares(w, pushed & block & ~S::PromotionRank, PawnPushLookup[Us]);
  AddSquares(w, S::PushUp(pushed & S::DoubleStepRank) & empty & block, DoublePushLookup[Us]);
  for (std::uint64_t b = pushed & S::PromotionRank & block; b;)
    AddPromotions(w, PopFirstSquare(b), S::Promotions);
  AddPawnCaptures<Us>(w, S::FirstCaptures(pawns) & opp & evasion, S::FirstStep, fSquare);
  AddPawnCaptures<Us>(w, S::SecondCaptures(pawns) & opp & evasion, S::SecondStep, fSquare);
  AddEnPassant<Us>(w, true);

  for (std::uint64_t b = fPieceBitboard[B + Knight] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t m = KnightAttacks[from] & evasion;
    AddPieceMoves<Knight, Us>(w, from, m & empty, m & opp, fSquare);
  }
  for (std::uint64_t b = fPieceBitboard[B + Bishop] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t m = BishopAttacks(from, occ) & evasion;
    AddPieceMoves<Bishop, Us>(w, from, m & empty, m & opp, fSquare);
  }
  for (std::uint64_t b = fPieceBitboard[B + Rook] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t m = RookAttacks(from, occ) & evasion;
    AddPieceMoves<Rook, Us>(w, from, m & empty, m & opp, fSquare);
  }
  for (std::uint64_t b = fPieceBitboard[B + Queen] & free; b;)
  {
    const int from = PopFirstSquare(b);
    const std::uint64_t m = (RookAttacks(from, occ) | BishopAttacks(from, occ)) & evasion;
    AddPieceMoves<Queen, Us>(w, from, m & empty, m & opp, fSquare);
  }
}

void TChessBoard::GenerateWhiteMoves(TMoveList& AMoveList) const
{
  GenerateAll<White>(AMoveList);
}
void TChessBoard::GenerateBlackMoves(TMoveList& AMoveList) const
{
  GenerateAll<Black>(AMoveList);
}
void TChessBoard::GenerateWhiteCaptures(TMoveList& AMoveList) const
{
  GenerateCapturesOf<White>(AMoveList);
}
void TChessBoard::GenerateBlackCaptures(TMoveList& AMoveList) const
{
  GenerateCapturesOf<Black>(AMoveList);
}
void TChessBoard::GenerateWhiteQuietMoves(TMoveList& AMoveList) const
{
  GenerateQuietOf<White>(AMoveList);
}
void TChessBoard::GenerateBlackQuietMoves(TMoveList& AMoveList) const
{
  GenerateQuietOf<Black>(AMoveList);
}
void TChessBoard::GenerateWhiteEvadeCheckMoves(TMoveList& AMoveList) const
{
  GenerateEvasions<White>(AMoveList);
}
void TChessBoard::GenerateBlackEvadeCheckMoves(TMoveList& AMoveList) const
{
  GenerateEvasions<Black>(AMoveList);
}

void TChessBoard::GenerateMoves(TMoveList& AMoveList) const
{
  if (fSideToMove == White)
    fInCheck ? GenerateEvasions<White>(AMoveList) : GenerateAll<White>(AMoveList);
  else if (fSideToMove == Black)
    fInCheck ? GenerateEvasions<Black>(AMoveList) : GenerateAll<Black>(AMoveList);
}

void TChessBoard::GenerateCaptures(TMoveList& AMoveList) const
{
  if (fSideToMove == White)
    fInCheck ? GenerateEvasions<White>(AMoveList) : GenerateCapturesOf<White>(AMoveList);
  else if (fSideToMove == Black)
    fInCheck ? GenerateEvasions<Black>(AMoveList) : GenerateCapturesOf<Black>(AMoveList);
}

void TChessBoard::GenerateQuietMoves(TMoveList& AMoveList) const
{
  if (fSideToMove == White)
    fInCheck ? GenerateEvasions<White>(AMoveList) : GenerateQuietOf<White>(AMoveList);
  else if (fSideToMove == Black)
    fInCheck ? GenerateEvasions<Black>(AMoveList) : GenerateQuietOf<Black>(AMoveList);
}

void TChessBoard::GenerateEvadeCheck(TMoveList& AMoveList) const
{
  if (fSideToMove == White)
    GenerateEvasions<White>(AMoveList);
  else if (fSideToMove == Black)
    GenerateEvasions<Black>(AMoveList);
}

bool TChessBoard::IsCheckmate() const
{
  if (!fInCheck)
    return false;
  TMoveList list;
  GenerateEvadeCheck(list);
  return list.Count == 0;
}

// ---- move lookup from squares and text ----

std::uint16_t TChessBoard::GetMove(int AFromSquare, int AToSquare, int APromotedTo) const
{
  if (AFromSquare < 0 || AFromSquare > 63 || AToSquare < 0 || AToSquare > 63)
    return NoMove;
  if (APromotedTo != 0 &&
      (APromotedTo < 0 || APromotedTo > BlackQueen || (APromotedTo & 7) < Knight || (APromotedTo & 7) > Queen))
    return NoMove;
  const std::uint8_t p = fSquare[AFromSquare];
  const std::uint8_t t = fSquare[AToSquare];
  const int kind = p & 7;
  if (kind == 0 || kind == 7 || p > BlackKing)
    return NoMove;
  const int colour = p >> 3;

  if (kind == King)
  {
    // Castling in both notations: the king taking its own castling rook, or the king's move onto its
    // castling square (e1g1). A step onto a neighbouring square stays an ordinary king move.
    const int first = colour == White ? 0 : 2;
    for (int i = first; i < first + 2; ++i)
      if (AFromSquare == CastleInfo[i].KingFrom && AToSquare == CastleInfo[i].RookFrom && t == colour * 8 + Rook)
        return static_cast<std::uint16_t>(WhiteCastleKingsideMove + i);
    for (int i = first; i < first + 2; ++i)
      if (AFromSquare == CastleInfo[i].KingFrom && AToSquare == CastleInfo[i].KingTo &&
          !(KingAttacks[AFromSquare] & Bit(AToSquare)))
        return static_cast<std::uint16_t>(WhiteCastleKingsideMove + i);
  }

  std::uint16_t n;
  if (kind == Pawn)
  {
    const int promoted = APromotedTo ? APromotedTo : colour * 8 + Queen;
    const bool lastRank = colour == White ? AToSquare >= 56 : AToSquare < 8;
    if (t)
      n = lastRank ? PromotionCaptureLookup[AFromSquare][AToSquare][t][promoted]
                   : PawnCaptureLookup[AFromSquare][AToSquare][t];
    else if (fEP_Square && AToSquare == fEP_Square)
      n = EnPassantLookup[colour][AFromSquare & 7][AToSquare & 7];
    else if (lastRank)
      n = PromotionLookup[AToSquare][promoted];
    else if (AToSquare - AFromSquare == (colour == White ? 16 : -16))
      n = DoublePushLookup[colour][AToSquare];
    else
      n = PawnPushLookup[colour][AToSquare];
  }
  else if (t)
    n = CaptureLookup[kind][AFromSquare][AToSquare][t];
  else
    n = QuietMoveLookup[colour][kind][AFromSquare][AToSquare];

  // Pushes and promotions are keyed by the to-square alone, en passant by files, captures are shared by
  // both colours: only a record of this very piece on these very squares is the move that was named.
  const TMoveRecord& r = MoveTable[n];
  if (r.Piece != p || r.FromSquare != AFromSquare || r.ToSquare != AToSquare)
    return NoMove;
  return n;
}

std::uint16_t TChessBoard::GetMove(std::string_view AMoveText) const
{
  if (AMoveText.size() != 4 && AMoveText.size() != 5)
    return NoMove;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto file = [&](char c) {
    c = lower(c);
    return c >= 'a' && c <= 'h' ? c - 'a' : -1;
  };
  auto rank = [](char c) { return c >= '1' && c <= '8' ? c - '1' : -1; };
  const int fromFile = file(AMoveText[0]), fromRank = rank(AMoveText[1]);
  const int toFile = file(AMoveText[2]), toRank = rank(AMoveText[3]);
  if (fromFile < 0 || fromRank < 0 || toFile < 0 || toRank < 0)
    return NoMove;
  const int from = fromRank * 8 + fromFile;
  const int to = toRank * 8 + toFile;
  int promoted = 0;
  if (AMoveText.size() == 5)
  {
    switch (lower(AMoveText[4]))
    {
      case 'n': promoted = Knight; break;
      case 'b': promoted = Bishop; break;
      case 'r': promoted = Rook; break;
      case 'q': promoted = Queen; break;
      default: return NoMove;
    }
    // The promotion piece takes the colour of the piece on the from-square.
    promoted |= fSquare[from] & BlackPieceBit;
  }
  return GetMove(from, to, promoted);
}

// ---- static exchange evaluation ----

namespace {

// The lowest square of ASet with nothing between it and ATarget under AOccupied; false when none.
bool FindClearAttacker(std::uint64_t ASet, int ATarget, std::uint64_t AOccupied, int& ASquare)
{
  while (ASet)
  {
    const int s = PopFirstSquare(ASet);
    if (!(Between[ATarget][s] & AOccupied))
    {
      ASquare = s;
      return true;
    }
  }
  return false;
}

} // namespace

// The pieces of colour Us that may capture on ATarget: sliders on the empty-board lines, whose clear
// view is judged only when one is picked, so pieces behind a capturer join in as it leaves.
template <int Us>
void TChessBoard::SetSEEAttackers(int ATarget, std::uint64_t AOccupied)
{
  constexpr std::uint8_t B = Us == White ? 0 : 8;
  const std::uint64_t pawnSources = Us == White ? PawnAttacksBlack[ATarget] : PawnAttacksWhite[ATarget];
  const std::uint64_t lines = BishopRays[ATarget] | RookRays[ATarget];
  seeAttackers[B + Pawn] = pawnSources & fPieceBitboard[B + Pawn] & AOccupied;
  seeAttackers[B + Knight] = KnightAttacks[ATarget] & fPieceBitboard[B + Knight] & AOccupied;
  seeAttackers[B + Bishop] = BishopRays[ATarget] & fPieceBitboard[B + Bishop] & AOccupied;
  seeAttackers[B + Rook] = RookRays[ATarget] & fPieceBitboard[B + Rook] & AOccupied;
  seeAttackers[B + Queen] = lines & fPieceBitboard[B + Queen] & AOccupied;
  seeAttackers[B + King] = KingAttacks[ATarget] & fPieceBitboard[B + King] & AOccupied;
}

std::int32_t TChessBoard::SEE(std::uint16_t AMoveIndex)
{
  if (AMoveIndex >= MoveTableSize)
    return 0;
  const TMoveRecord& r = MoveTable[AMoveIndex];
  // The blank records and the castlings (whose records hold no squares) move no material.
  if (r.MoveType < mtWhitePawnMove || r.MoveType == mtWhiteCastleKingside || r.MoveType == mtWhiteCastleQueenside ||
      r.MoveType == mtBlackCastleKingside || r.MoveType == mtBlackCastleQueenside)
    return 0;

  const int target = r.ToSquare;
  const int us = r.Piece >> 3;
  std::uint64_t occ = (fAllWhitePieces | fAllBlackPieces) & ~r.From64;
  if (r.MoveType == mtWhiteEnPassant)
    occ &= ~Bit(target - 8);
  else if (r.MoveType == mtBlackEnPassant)
    occ &= ~Bit(target + 8);

  std::int32_t gain = PieceValue[r.Captured];
  std::uint8_t onTarget = r.Piece;
  if (r.PromotedTo)
  {
    gain += PieceValue[r.PromotedTo] - PieceValue[WhitePawn];
    onTarget = r.PromotedTo;
  }

  if (us == White)
    SetSEEAttackers<Black>(target, occ);
  else
    SetSEEAttackers<White>(target, occ);
  const int themBase = us == White ? 8 : 0;
  if (!(seeAttackers[themBase + Pawn] | seeAttackers[themBase + Knight] | seeAttackers[themBase + Bishop] |
        seeAttackers[themBase + Rook] | seeAttackers[themBase + Queen] | seeAttackers[themBase + King]))
    return gain;
  if (us == White)
    SetSEEAttackers<White>(target, occ);
  else
    SetSEEAttackers<Black>(target, occ);

  seeDepth[0] = gain;
  int d = 1;
  int base = themBase;
  for (;;)
  {
    int from;
    std::uint8_t capturer;
    if (seeAttackers[base + Pawn])
    {
      from = FirstSquare(seeAttackers[base + Pawn]);
      capturer = static_cast<std::uint8_t>(base + Pawn);
    }
    else if (seeAttackers[base + Knight])
    {
      from = FirstSquare(seeAttackers[base + Knight]);
      capturer = static_cast<std::uint8_t>(base + Knight);
    }
    else if (FindClearAttacker(seeAttackers[base + Bishop], target, occ, from))
      capturer = static_cast<std::uint8_t>(base + Bishop);
    else if (FindClearAttacker(seeAttackers[base + Rook], target, occ, from))
      capturer = static_cast<std::uint8_t>(base + Rook);
    else if (FindClearAttacker(seeAttackers[base + Queen], target, occ, from))
      capturer = static_cast<std::uint8_t>(base + Queen);
    else if (seeAttackers[base + King])
    {
      from = FirstSquare(seeAttackers[base + King]);
      capturer = static_cast<std::uint8_t>(base + King);
    }
    else
      break;
    occ &= ~Bit(from);
    seeAttackers[capturer] &= ~Bit(from);
    seeDepth[d++] = PieceValue[onTarget];
    onTarget = capturer;
    // A king taken ends it; the 2000 makes the king's capture onto a defended square a loss.
    if (seeDepth[d - 1] == PieceValue[WhiteKing])
      break;
    base ^= 8;
  }

  // Each reply is made only when it gains; the move itself always counts.
  std::int32_t s = seeDepth[d - 1];
  for (int k = d - 2; k >= 1; --k)
  {
    s = seeDepth[k] - s;
    if (s < 0)
      s = 0;
  }
  return d == 1 ? seeDepth[0] : seeDepth[0] - s;
}

bool TChessBoard::NegativeSEE(std::uint16_t AMoveIndex, std::int32_t AThreshold)
{
  const TMoveRecord& r = MoveTable[AMoveIndex < MoveTableSize ? AMoveIndex : NoMove];
  const std::int32_t captured = PieceValue[r.Captured];
  if (captured < AThreshold)
    return true;
  if (captured - PieceValue[r.Piece] >= AThreshold)
    return false;
  return SEE(AMoveIndex) < AThreshold;
}
