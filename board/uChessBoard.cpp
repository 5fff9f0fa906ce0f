/*
 * Holds a position in overlapping forms (square array, piece bitboards, colour sets) together with
 * a hash, two piece-square sums and a game stage that are updated as pieces are placed. Setting up
 * a position means ClearBoard first, then PutPiece for each piece, then the side, castling and en
 * passant fields with their hash keys, as Flip does. CalculateHash, FullEvaluation and CheckersOf
 * work the same values out afresh, and Integrity compares them with the running ones.
 */
#include "board/uChessBoard.h"

#include <cstring>

#include "board/uChessMisc.h"
#include "platform/Clipboard.h"

// The board itself: life cycle, placement, evaluation, flip, recomputation, check test and draws. FEN
// text, move generation, move lookup and exchange evaluation have files of their own.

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
  // Without the FEN the board stays empty and both king squares are 0 with no king there, so
  // Integrity fails until a position is copied or set.
  if (ASetFEN)
    SetFEN(StartPositionFEN);
}

// The exchange scratch arrays and fUnmakeMove are not copied; the target keeps its own.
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

// ASquare must be empty: an old piece would stay in its bitboard, the hash and the sums.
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
  // Masking with 7 drops the colour bit, so black knight 10 and white knight 2 share a weight. The
  // total is not capped here.
  fGameStage = static_cast<std::uint8_t>(fGameStage + StageWeight[APiece & 7]);
}

// Leaves the castling setup, the move clock and the position record alone; Flip relies on the
// setup surviving.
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

std::uint64_t TChessBoard::CheckersOf(int AColor) const
{
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  // The template argument is the attacking colour, hence the opposite of AColor.
  return AColor == White ? FullCheck<Black>(fWhiteKingSquare, occ) : FullCheck<White>(fBlackKingSquare, occ);
}

std::int32_t TChessBoard::Evaluation() const
{
  // Promotions can push the running stage above 24, which would give the endgame sum a negative
  // weight.
  const std::int32_t stage = fGameStage > 24 ? 24 : fGameStage;
  // Blends the two sums by stage: at stage 12 with 100 and 40 it gives (1200 + 480) / 24 = 70, or
  // -70 when Black is to move.
  const std::int32_t value = (stage * fMiddleGame + (24 - stage) * fEndgame) / 24;
  return fSideToMove == White ? value : -value;
}

void TChessBoard::Flip()
{
  // Made without the FEN, since setting the start position would rebuild the shared castling
  // tables.
  TChessBoard scratch(false);
  scratch.Copy(*this);
  ClearBoard();
  // s ^ 56 mirrors the rank and keeps the file, so e1 (4) becomes e8 (60). Empty squares are
  // skipped because flipping the colour bit of 0 would give 8, which is no piece.
  for (int s = 0; s < 64; ++s)
    if (scratch.fSquare[s])
      PutPiece(static_cast<std::uint8_t>(scratch.fSquare[s] ^ BlackPieceBit), static_cast<std::uint8_t>(s ^ 56));
  // 0 means no en passant square and must stay 0; otherwise e3 (20) becomes e6 (44).
  fEP_Square = scratch.fEP_Square ? static_cast<std::uint8_t>(scratch.fEP_Square ^ 56) : 0;
  // White's two rights (bits 1 and 2) trade places with Black's (4 and 8): 7 becomes 12 | 1 = 13.
  fCastling = static_cast<std::uint8_t>(((scratch.fCastling & 3) << 2) | ((scratch.fCastling & 12) >> 2));
  // The shared castling tables (records and masks) follow this board's setup.
  SetCastlingFiles(fCastlingSetup.QueensideRookFile, fCastlingSetup.KingFile, fCastlingSetup.KingsideRookFile);
  fSideToMove = scratch.fSideToMove ^ 1;
  fInCheck = FlipBitboard(scratch.fInCheck);
  // PutPiece has hashed only the pieces; the side, castling and en passant keys are added by the
  // same rules as in CalculateHash.
  if (fSideToMove == White)
    fHash ^= SideKey;
  fHash ^= CastleKeys[fCastling];
  if (fEP_Square)
    fHash ^= EPKeys[fEP_Square & 7];
}

void TChessBoard::CopyFEN() const
{
  // Any exception, from building the text or from the clipboard, is swallowed, so the caller gets
  // no sign of failure.
  try
  {
    platform::CopyTextToClipboard(GetFEN());
  }
  catch (...)
  {}
}

std::uint8_t TChessBoard::CalculateGameStage() const
{
  const int knights = PopCount(fPieceBitboard[WhiteKnight] | fPieceBitboard[BlackKnight]);
  const int bishops = PopCount(fPieceBitboard[WhiteBishop] | fPieceBitboard[BlackBishop]);
  const int rooks = PopCount(fPieceBitboard[WhiteRook] | fPieceBitboard[BlackRook]);
  const int queens = PopCount(fPieceBitboard[WhiteQueen] | fPieceBitboard[BlackQueen]);
  const std::uint8_t stage = static_cast<std::uint8_t>(StageWeight[Knight] * knights + StageWeight[Bishop] * bishops +
                                                       StageWeight[Rook] * rooks + StageWeight[Queen] * queens);
  // Capped here, while fGameStage is not; Evaluation caps its own copy, so the two evaluations
  // still agree.
  return stage >= 24 ? 24 : stage;
}

std::int32_t TChessBoard::FullEvaluation() const
{
  std::int32_t mg = 0, eg = 0;
  for (int s = 0; s < 64; ++s)
  {
    // Empty squares are looked up too, under code 0, so those table entries must add nothing if
    // this is to match Evaluation.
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
  // Only the file enters the key, and MakeMove sets the square only when an enemy pawn stands
  // ready to capture there.
  if (fEP_Square)
    key ^= EPKeys[fEP_Square & 7];
  return key ^ CastleKeys[fCastling];
}

bool TChessBoard::Integrity() const
{
  // The range test comes first because the code then indexes the 15 bitboards, and later checks
  // use it as a table index.
  for (int s = 0; s < 64; ++s)
    if (fSquare[s] && (fSquare[s] > 14 || !(fPieceBitboard[fSquare[s]] & Bit(s))))
      return false;
  // The reverse direction: a bit left behind on a square that holds something else is caught here.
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
  // Each right needs its king and rook on their start squares; adding 56 gives the same file on
  // Black's back rank.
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

std::uint64_t TChessBoard::GetInCheck(std::uint8_t AColor, std::uint8_t APiece, std::uint8_t AFrom,
                                      std::uint8_t ATo) const
{
  // The occupancy is the board's own, so the move must already be made: a piece still on AFrom
  // would block the line it is meant to open. Only one emptied square is considered, which is why
  // en passant uses FullCheck instead.
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  if (AColor == White)
    return DiscoveredCheck<Black>(fWhiteKingSquare, AFrom, occ) |
           DirectCheck<Black>(fWhiteKingSquare, APiece, ATo, occ);
  return DiscoveredCheck<White>(fBlackKingSquare, AFrom, occ) | DirectCheck<White>(fBlackKingSquare, APiece, ATo, occ);
}

bool TChessBoard::IsRepetitionDraw() const
{
  const int n = fMoveCount50;
  // Fewer than four plies without a capture or pawn move cannot bring a position back.
  if (n < 4)
    return false;
  // A hundred such plies are a draw, unless the last of them gave mate, which takes precedence.
  if (n >= 100)
    return !IsCheckmate();
  // Key 0 is the current position. Steps of two compare only positions with the same side to move,
  // and a single earlier match is enough.
  for (int k = 4; k < fDrawStackCount && k < n; k += 2)
    if (fDrawStack[DrawIndex(k)] == fHash)
      return true;
  return false;
}
