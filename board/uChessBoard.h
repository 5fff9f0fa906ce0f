#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/uBitTwiddling.h"
#include "board/uChessConstants.h"
#include "board/uChessMagics.h"
#include "board/uChessMoveList.h"
#include "board/uPieceSquareTable.h"
#include "board/uPolyglotHash.h"

// The start position, as "position startpos" and a board made with ASetFEN set it.
inline constexpr std::string_view StartPositionFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// One position with every term kept up to date incrementally. Plain fixed-size data: Copy is a few block
// copies, make and unmake touch only the board, the move record and the caller's undo record.
class TChessBoard
{
public:
  static constexpr int DrawStackSize = 601;

  // With ASetFEN the start position is set, which rebuilds the shared castling tables for standard chess.
  explicit TChessBoard(bool ASetFEN);
  TChessBoard(const TChessBoard&) = delete;
  TChessBoard& operator=(const TChessBoard&) = delete;

  void Copy(const TChessBoard& ABoard);

  std::uint8_t SideToMove() const { return fSideToMove; }
  std::uint8_t WhiteKingSquare() const { return fWhiteKingSquare; }
  std::uint8_t BlackKingSquare() const { return fBlackKingSquare; }
  std::uint64_t AllWhitePieces() const { return fAllWhitePieces; }
  std::uint64_t AllBlackPieces() const { return fAllBlackPieces; }
  void SetAllWhitePieces(std::uint64_t AValue) { fAllWhitePieces = AValue; }
  void SetAllBlackPieces(std::uint64_t AValue) { fAllBlackPieces = AValue; }
  std::uint8_t EP_Square() const { return fEP_Square; }
  std::uint64_t Hash() const { return fHash; }
  void SetHash(std::uint64_t AValue) { fHash = AValue; }
  std::uint8_t Castling() const { return fCastling; }
  TChessCastlingSetup CastlingSetup() const { return fCastlingSetup; }
  std::uint64_t InCheck() const { return fInCheck; }
  void SetInCheck(std::uint64_t AValue) { fInCheck = AValue; }
  std::uint8_t MoveCount50() const { return fMoveCount50; }
  std::int32_t MiddleGameValue() const { return fMiddleGame; }
  std::int32_t EndgameValue() const { return fEndgame; }
  std::uint8_t GameStage() const { return fGameStage; }
  std::uint8_t Square(int ASquare) const { return fSquare[ASquare]; }
  std::uint64_t Bitboard(int APiece) const { return fPieceBitboard[APiece]; }

  // The position record: the keys after each move since the last FEN, newest last. Only the newest
  // DrawStackSize keys are kept; DrawStackCount counts those still held.
  std::uint16_t DrawStackCount() const { return fDrawStackCount; }
  // AAgo 0 is the newest key (the current position once a move has been made); AAgo < DrawStackCount.
  std::uint64_t DrawStackKey(int AAgo) const { return fDrawStack[DrawIndex(AAgo)]; }

  // FEN text: five fields out, standard FEN (KQkq or rook-file castling letters) in. SetFEN gives false
  // when the text was not taken: empty (nothing changes), or malformed or unplayable (the board goes back
  // to the position it had, with an empty position record).
  std::string GetFEN() const;
  bool SetFEN(std::string_view AFEN);
  void CopyFEN() const;

  std::int32_t Evaluation() const;
  void Flip();

  std::int32_t FullEvaluation() const;
  std::uint8_t CalculateGameStage() const;
  std::uint64_t CalculateHash() const;
  bool Integrity() const;

  void MakeMove(std::uint16_t AMoveIndex, TUnmakeMove& AUnmakeMove);
  void UnMakeMove(const TUnmakeMove& AUnmakeMove);
  void MakeGameMove(std::uint16_t AMoveIndex) { MakeMove(AMoveIndex, fUnmakeMove); }
  // The pieces that check the king of AColor, assuming APiece has just moved from AFrom to ATo.
  std::uint64_t GetInCheck(std::uint8_t AColor, std::uint8_t APiece, std::uint8_t AFrom, std::uint8_t ATo) const;

  bool IsRepetitionDraw() const;

  // Legal moves, in a fixed order that later decides ties in move ordering. In check all three give the
  // evasions.
  void GenerateMoves(TMoveList& AMoveList) const;
  void GenerateCaptures(TMoveList& AMoveList) const;
  void GenerateQuietMoves(TMoveList& AMoveList) const;
  void GenerateEvadeCheck(TMoveList& AMoveList) const;

  void GenerateWhiteMoves(TMoveList& AMoveList) const;
  void GenerateBlackMoves(TMoveList& AMoveList) const;
  void GenerateWhiteCaptures(TMoveList& AMoveList) const;
  void GenerateBlackCaptures(TMoveList& AMoveList) const;
  void GenerateWhiteQuietMoves(TMoveList& AMoveList) const;
  void GenerateBlackQuietMoves(TMoveList& AMoveList) const;
  void GenerateWhiteEvadeCheckMoves(TMoveList& AMoveList) const;
  void GenerateBlackEvadeCheckMoves(TMoveList& AMoveList) const;

  bool IsCheckmate() const;

  // Whether move AIndex is legal for the side to move, for any number (0, 1 and numbers past the table
  // are no move). Accepts exactly what the generators list, so a hash move or a controller's move can be
  // made after it.
  bool IsMoveLegal(std::uint16_t AIndex) const;

  // The move the controller's squares name in this position, or 0. Squares 0..63; APromotedTo 0 or a
  // promotion piece code (2..5, 10..13), 0 meaning a queen. A king from its castling square onto its own
  // castling rook, or onto its castling square when that is more than a step away, castles. Legality is
  // not looked at: IsMoveLegal decides.
  std::uint16_t GetMove(int AFromSquare, int AToSquare, int APromotedTo) const;
  // The same from a move text like e2e4 or e7e8q (letters in either case); 0 for anything malformed.
  std::uint16_t GetMove(std::string_view AMoveText) const;

  // Material outcome of the move for its side when both sides then recapture on its square with their
  // least valuable piece, each free to stop. Writes the scratch fields, so not const.
  std::int32_t SEE(std::uint16_t AMoveIndex);
  // Whether the exchange outcome is below AThreshold; the captured and moving piece values settle most
  // cases, SEE the rest.
  bool NegativeSEE(std::uint16_t AMoveIndex, std::int32_t AThreshold);

  struct TMoveWriter;

private:
  friend struct TChessBoardTestAccess;

  std::uint8_t fSquare[64];
  std::uint64_t fPieceBitboard[15];
  std::uint64_t fAllWhitePieces;
  std::uint64_t fAllBlackPieces;
  std::uint8_t fSideToMove;
  std::uint8_t fWhiteKingSquare;
  std::uint8_t fBlackKingSquare;
  std::uint8_t fEP_Square;
  std::uint8_t fCastling;
  std::uint64_t fHash;
  std::uint8_t fGameStage;
  std::int32_t fMiddleGame;
  std::int32_t fEndgame;
  TChessCastlingSetup fCastlingSetup;
  std::uint64_t fInCheck;
  std::uint8_t fMoveCount50;
  // A ring: fDrawStackTop is where the next key goes, fDrawStackCount how many of the newest keys are
  // held (at most DrawStackSize), so a game of any length plus a deep search line never writes outside.
  std::uint64_t fDrawStack[DrawStackSize];
  std::uint16_t fDrawStackCount;
  std::uint16_t fDrawStackTop;
  TUnmakeMove fUnmakeMove;
  std::uint64_t seeAttackers[16];
  // Every entry past the first is a capture by a different piece, so one per square cannot overflow.
  std::int32_t seeDepth[64];

  int DrawIndex(int AAgo) const
  {
    const int i = fDrawStackTop - 1 - AAgo;
    return i < 0 ? i + DrawStackSize : i;
  }

  void PutPiece(std::uint8_t APiece, std::uint8_t ASquare);
  void ClearBoard();
  // The pieces of AColor's opponent that attack AColor's king, recomputed from the squares.
  std::uint64_t CheckersOf(int AColor) const;
  bool ParseFEN(std::string_view AFEN, bool ARefuseUnsound);
  // The fields of ParseFEN, in their order; only the placement can fail.
  bool ParsePlacement(std::string_view AField, bool ARefuseUnsound);
  void ParseSide(std::string_view AField);
  void ParseCastling(std::string_view AField);
  void ParseEnPassant(std::string_view AField);
  void ParseMoveClock(std::string_view AField);

  std::uint64_t WhiteAttacks(std::uint64_t AOccupied) const;
  std::uint64_t BlackAttacks(std::uint64_t AOccupied) const;

  // Colour-specialised pieces of the above; Us is the side to move (0 white, 1 black).
  template <int Us>
  std::uint64_t& Own()
  {
    return Us == White ? fAllWhitePieces : fAllBlackPieces;
  }
  template <int Us>
  std::uint64_t& Other()
  {
    return Us == White ? fAllBlackPieces : fAllWhitePieces;
  }
  template <int Us>
  std::uint64_t Own() const
  {
    return Us == White ? fAllWhitePieces : fAllBlackPieces;
  }
  template <int Us>
  std::uint64_t Other() const
  {
    return Us == White ? fAllBlackPieces : fAllWhitePieces;
  }
  template <int Us>
  std::uint8_t& KingSq()
  {
    return Us == White ? fWhiteKingSquare : fBlackKingSquare;
  }
  template <int Us>
  std::uint8_t KingSq() const
  {
    return Us == White ? fWhiteKingSquare : fBlackKingSquare;
  }

  template <int Us>
  std::uint64_t Attacks(std::uint64_t AOccupied) const;
  template <int Us>
  std::uint64_t DiscoveredCheck(int AKing, int AVacated, std::uint64_t AOccupied) const;
  template <int Us>
  std::uint64_t DirectCheck(int AKing, std::uint8_t APiece, int ATo, std::uint64_t AOccupied) const;
  template <int Us>
  std::uint64_t FullCheck(int AKing, std::uint64_t AOccupied) const;
  template <int Us>
  void TakeMaterial(const TMoveRecord& R, TUnmakeMove& AUnmakeMove, bool ACapture);
  template <int Us>
  void MakeMoveOf(const TMoveRecord& R, TUnmakeMove& AUnmakeMove);
  template <int Us>
  void UnMakeMoveOf(const TMoveRecord& R, const TUnmakeMove& AUnmakeMove);
  template <int Us>
  void MakeCastling(int ACastle);
  template <int Us>
  void UnMakeCastling(int ACastle);

  template <int Us>
  void GenerateAll(TMoveList& AMoveList) const;
  template <int Us>
  void GenerateCapturesOf(TMoveList& AMoveList) const;
  template <int Us>
  void GenerateQuietOf(TMoveList& AMoveList) const;
  template <int Us>
  void GenerateEvasions(TMoveList& AMoveList) const;
  template <int Us>
  void AddEnPassant(TMoveWriter& AMoveList, bool AInCheck) const;
  template <int Us>
  void AddCastlings(TMoveWriter& AMoveList, std::uint64_t AAttacked) const;
  template <int Us>
  bool MayCastle() const;
  template <int By>
  std::uint64_t AttackedSquares(std::uint64_t ASquares, std::uint64_t AOccupied) const;
  template <int Us>
  std::uint64_t KingDanger(std::uint64_t ANeeded, std::uint64_t AOccupied, bool ACastling) const;
  template <int Us>
  bool IsMoveLegalOf(const TMoveRecord& R) const;
  template <int Us>
  bool IsCastlingLegal(int ACastle) const;
  template <int Us, typename TAttacked>
  bool CastlingAllowed(int ACastle, TAttacked&& AAttacked) const;
  template <int Us>
  void SetSEEAttackers(int ATarget, std::uint64_t AOccupied);
};

// Make and unmake are inline: they run at every node.

template <int Us>
inline std::uint64_t TChessBoard::DiscoveredCheck(int AKing, int AVacated, std::uint64_t AOccupied) const
{
  // Most vacated squares share no line with the king; the small ray table says so before the big ones.
  if (!(QueenRays[AKing] & (std::uint64_t{1} << AVacated)))
    return 0;
  constexpr int Base = Us == White ? 0 : 8;
  std::uint64_t line = OrthogonalBeyond[AKing][AVacated];
  if (line)
    line &= fPieceBitboard[Base + Rook] | fPieceBitboard[Base + Queen];
  else
    line = DiagonalBeyond[AKing][AVacated] & (fPieceBitboard[Base + Bishop] | fPieceBitboard[Base + Queen]);
  while (line)
  {
    const int q = PopFirstSquare(line);
    if (!(Between[AKing][q] & AOccupied))
      return std::uint64_t{1} << q;
  }
  return 0;
}

template <int Us>
inline std::uint64_t TChessBoard::DirectCheck(int AKing, std::uint8_t APiece, int ATo, std::uint64_t AOccupied) const
{
  const std::uint64_t to = std::uint64_t{1} << ATo;
  switch (APiece & 7)
  {
    case Pawn: return (Us == White ? PawnAttacksBlack[AKing] : PawnAttacksWhite[AKing]) & to;
    case Knight: return KnightAttacks[AKing] & to;
    case Bishop: return (BishopRays[AKing] & to) && !(Between[AKing][ATo] & AOccupied) ? to : 0;
    case Rook: return (RookRays[AKing] & to) && !(Between[AKing][ATo] & AOccupied) ? to : 0;
    case Queen: return (QueenRays[AKing] & to) && !(Between[AKing][ATo] & AOccupied) ? to : 0;
    default: return 0;
  }
}

// The pieces of colour Us that attack AKing under AOccupied.
template <int Us>
inline std::uint64_t TChessBoard::FullCheck(int AKing, std::uint64_t AOccupied) const
{
  constexpr int Base = Us == White ? 0 : 8;
  const std::uint64_t pawnSources = Us == White ? PawnAttacksBlack[AKing] : PawnAttacksWhite[AKing];
  return (pawnSources & fPieceBitboard[Base + Pawn]) | (KnightAttacks[AKing] & fPieceBitboard[Base + Knight]) |
         (KingAttacks[AKing] & fPieceBitboard[Base + King]) |
         (BishopAttacks(AKing, AOccupied) & (fPieceBitboard[Base + Bishop] | fPieceBitboard[Base + Queen])) |
         (RookAttacks(AKing, AOccupied) & (fPieceBitboard[Base + Rook] | fPieceBitboard[Base + Queen]));
}

template <int Us>
inline void TChessBoard::MakeCastling(int ACastle)
{
  const TCastleInfo& c = CastleInfo[ACastle];
  constexpr std::uint8_t KingCode = Us == White ? WhiteKing : BlackKing;
  constexpr std::uint8_t RookCode = Us == White ? WhiteRook : BlackRook;
  std::uint64_t& own = Own<Us>();
  // Both start squares are emptied before either end square is filled, and the colour set is rebuilt
  // from the two bitboards: this is what keeps Chess960 castlings right where king and rook swap or
  // land on each other's squares.
  fSquare[c.KingFrom] = 0;
  fSquare[c.RookFrom] = 0;
  own ^= fPieceBitboard[KingCode] ^ fPieceBitboard[RookCode];
  fPieceBitboard[KingCode] = std::uint64_t{1} << c.KingTo;
  fPieceBitboard[RookCode] ^= std::uint64_t{1} << c.RookFrom;
  fPieceBitboard[RookCode] ^= std::uint64_t{1} << c.RookTo;
  own ^= fPieceBitboard[KingCode] ^ fPieceBitboard[RookCode];
  KingSq<Us>() = c.KingTo;
  fSquare[c.KingTo] = KingCode;
  fSquare[c.RookTo] = RookCode;
  fMiddleGame += c.MiddlegameScoreDelta;
  fEndgame += c.EndgameScoreDelta;
  const int k = KingSq<1 - Us>();
  fInCheck = DiscoveredCheck<Us>(k, c.KingFrom, fAllWhitePieces | fAllBlackPieces) |
             DirectCheck<Us>(k, RookCode, c.RookTo, fAllWhitePieces | fAllBlackPieces);
  fMoveCount50 += fMoveCount50 != 255;
}

template <int Us>
inline void TChessBoard::UnMakeCastling(int ACastle)
{
  const TCastleInfo& c = CastleInfo[ACastle];
  constexpr std::uint8_t KingCode = Us == White ? WhiteKing : BlackKing;
  constexpr std::uint8_t RookCode = Us == White ? WhiteRook : BlackRook;
  std::uint64_t& own = Own<Us>();
  fSquare[c.KingTo] = 0;
  fSquare[c.RookTo] = 0;
  own ^= fPieceBitboard[KingCode] ^ fPieceBitboard[RookCode];
  fPieceBitboard[KingCode] = std::uint64_t{1} << c.KingFrom;
  fPieceBitboard[RookCode] ^= std::uint64_t{1} << c.RookTo;
  fPieceBitboard[RookCode] ^= std::uint64_t{1} << c.RookFrom;
  own ^= fPieceBitboard[KingCode] ^ fPieceBitboard[RookCode];
  KingSq<Us>() = c.KingFrom;
  fSquare[c.KingFrom] = KingCode;
  fSquare[c.RookFrom] = RookCode;
}

// Every capture and promotion: the taken piece (when ACapture) leaves its bitboard and colour set, the
// stage changes and is kept for the unmake, and the clock starts again.
template <int Us>
inline void TChessBoard::TakeMaterial(const TMoveRecord& R, TUnmakeMove& AUnmakeMove, bool ACapture)
{
  if (ACapture)
  {
    fPieceBitboard[R.Captured] ^= R.To64;
    Other<Us>() ^= R.To64;
  }
  AUnmakeMove.GameStage = fGameStage;
  fGameStage = static_cast<std::uint8_t>(fGameStage + R.StageDelta);
  fMoveCount50 = 0;
}

// Us is the side that moves.
template <int Us>
inline void TChessBoard::MakeMoveOf(const TMoveRecord& R, TUnmakeMove& AUnmakeMove)
{
  constexpr int Them = 1 - Us;
  constexpr std::uint8_t Base = Us == White ? 0 : 8;
  constexpr std::uint8_t PawnCode = Base + Pawn;
  constexpr std::uint8_t EnemyPawn = (Base ^ 8) + Pawn;
  constexpr int MoveKind = Us == White ? mtWhitePawnMove : mtBlackPawnMove;
  const int F = R.FromSquare;
  const int T = R.ToSquare;
  const int kind = R.MoveType - MoveKind; // 0 pawn move .. 17 queen-side castling, same for both colours
  std::uint64_t& own = Own<Us>();
  std::uint64_t& other = Other<Us>();

  switch (kind)
  {
    case mtWhitePawnMove - mtWhitePawnMove:
    case mtWhiteDoublePawnMove - mtWhitePawnMove:
    case mtWhitePawnCapture - mtWhitePawnMove: {
      fSquare[F] = 0;
      fPieceBitboard[PawnCode] ^= R.FromTo64;
      own ^= R.FromTo64;
      fSquare[T] = PawnCode;
      if (kind == mtWhitePawnCapture - mtWhitePawnMove)
        TakeMaterial<Us>(R, AUnmakeMove, true);
      else
      {
        if (kind == mtWhiteDoublePawnMove - mtWhitePawnMove && (EPCapturers[Them][T & 7] & fPieceBitboard[EnemyPawn]))
        {
          fEP_Square = static_cast<std::uint8_t>((F + T) >> 1);
          fHash ^= EPKeys[fEP_Square & 7];
        }
        fMoveCount50 = 0;
      }
      const int k = KingSq<Them>();
      const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
      fInCheck = DiscoveredCheck<Us>(k, F, occ) | DirectCheck<Us>(k, PawnCode, T, occ);
      break;
    }
    case mtWhitePawnPromote - mtWhitePawnMove:
    case mtWhitePawnPromoteCapture - mtWhitePawnMove: {
      fSquare[F] = 0;
      fPieceBitboard[PawnCode] ^= R.From64;
      own ^= R.FromTo64;
      fPieceBitboard[R.PromotedTo] ^= R.To64;
      fSquare[T] = R.PromotedTo;
      TakeMaterial<Us>(R, AUnmakeMove, kind == mtWhitePawnPromoteCapture - mtWhitePawnMove);
      const int k = KingSq<Them>();
      const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
      fInCheck = DiscoveredCheck<Us>(k, F, occ) | DirectCheck<Us>(k, R.PromotedTo, T, occ);
      break;
    }
    case mtWhiteEnPassant - mtWhitePawnMove: {
      const int victim = Us == White ? T - 8 : T + 8;
      fSquare[F] = 0;
      fPieceBitboard[PawnCode] ^= R.FromTo64;
      own ^= R.FromTo64;
      fPieceBitboard[EnemyPawn] ^= std::uint64_t{1} << victim;
      other ^= std::uint64_t{1} << victim;
      fSquare[T] = PawnCode;
      fSquare[victim] = 0;
      // Two pawns leave their squares and either may open a line: recompute.
      fInCheck = FullCheck<Us>(KingSq<Them>(), fAllWhitePieces | fAllBlackPieces);
      fMoveCount50 = 0;
      break;
    }
    case mtWhiteKnightMove - mtWhitePawnMove:
    case mtWhiteBishopMove - mtWhitePawnMove:
    case mtWhiteRookMove - mtWhitePawnMove:
    case mtWhiteQueenMove - mtWhitePawnMove:
    case mtWhiteKnightCapture - mtWhitePawnMove:
    case mtWhiteBishopCapture - mtWhitePawnMove:
    case mtWhiteRookCapture - mtWhitePawnMove:
    case mtWhiteQueenCapture - mtWhitePawnMove: {
      // Knight 8/9, bishop 10/11, rook 12/13, queen 14/15 relative to the white pawn move (2).
      const std::uint8_t piece = static_cast<std::uint8_t>(Base + Knight + ((kind - 6) >> 1));
      fSquare[F] = 0;
      fPieceBitboard[piece] ^= R.FromTo64;
      own ^= R.FromTo64;
      fSquare[T] = piece;
      if (kind & 1)
        TakeMaterial<Us>(R, AUnmakeMove, true);
      else
        fMoveCount50 += fMoveCount50 != 255;
      const int k = KingSq<Them>();
      const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
      fInCheck = DiscoveredCheck<Us>(k, F, occ) | DirectCheck<Us>(k, piece, T, occ);
      break;
    }
    case mtWhiteKingMove - mtWhitePawnMove:
    case mtWhiteKingCapture - mtWhitePawnMove: {
      constexpr std::uint8_t KingCode = Base + King;
      fSquare[F] = 0;
      fPieceBitboard[KingCode] ^= R.FromTo64;
      own ^= R.FromTo64;
      fSquare[T] = KingCode;
      KingSq<Us>() = static_cast<std::uint8_t>(T);
      if (kind == mtWhiteKingCapture - mtWhitePawnMove)
        TakeMaterial<Us>(R, AUnmakeMove, true);
      else
        fMoveCount50 += fMoveCount50 != 255;
      fInCheck = DiscoveredCheck<Us>(KingSq<Them>(), F, fAllWhitePieces | fAllBlackPieces);
      break;
    }
    case mtWhiteCastleKingside - mtWhitePawnMove: MakeCastling<Us>(Us == White ? 0 : 2); break;
    case mtWhiteCastleQueenside - mtWhitePawnMove: MakeCastling<Us>(Us == White ? 1 : 3); break;
    default: break;
  }
}

inline void TChessBoard::MakeMove(std::uint16_t AMoveIndex, TUnmakeMove& AUnmakeMove)
{
  const TMoveRecord& R = MoveTable[AMoveIndex];
  AUnmakeMove.Index = AMoveIndex;
  AUnmakeMove.MoveCount50 = fMoveCount50;
  AUnmakeMove.EP_Square = fEP_Square;
  AUnmakeMove.Castling = fCastling;
  AUnmakeMove.MiddleGame = fMiddleGame;
  AUnmakeMove.EndGame = fEndgame;
  AUnmakeMove.Hash = fHash;
  AUnmakeMove.InCheck = fInCheck;

  std::uint64_t hash = fHash;
  if (fEP_Square)
  {
    hash ^= EPKeys[fEP_Square & 7];
    fEP_Square = 0;
  }
  const std::uint8_t castling = fCastling & R.CastlingMask;
  hash ^= R.HashDelta ^ CastleKeys[castling ^ fCastling];
  fCastling = castling;
  fHash = hash;
  fMiddleGame += R.MiddlegameScoreDelta;
  fEndgame += R.EndgameScoreDelta;

  // The record's kind names the colour; blank and null records change nothing but the side.
  if (R.MoveType >= mtBlackPawnMove)
    MakeMoveOf<Black>(R, AUnmakeMove);
  else if (R.MoveType >= mtWhitePawnMove)
    MakeMoveOf<White>(R, AUnmakeMove);
  fSideToMove ^= 1;

  fDrawStack[fDrawStackTop] = fHash;
  fDrawStackTop = fDrawStackTop + 1 == DrawStackSize ? 0 : fDrawStackTop + 1;
  if (fDrawStackCount < DrawStackSize)
    ++fDrawStackCount;
}

template <int Us>
inline void TChessBoard::UnMakeMoveOf(const TMoveRecord& R, const TUnmakeMove& AUnmakeMove)
{
  constexpr std::uint8_t Base = Us == White ? 0 : 8;
  constexpr std::uint8_t PawnCode = Base + Pawn;
  constexpr std::uint8_t EnemyPawn = (Base ^ 8) + Pawn;
  constexpr int MoveKind = Us == White ? mtWhitePawnMove : mtBlackPawnMove;
  const int F = R.FromSquare;
  const int T = R.ToSquare;
  const int kind = R.MoveType - MoveKind;
  std::uint64_t& own = Own<Us>();
  std::uint64_t& other = Other<Us>();

  switch (kind)
  {
    case mtWhitePawnMove - mtWhitePawnMove:
    case mtWhiteDoublePawnMove - mtWhitePawnMove:
      fPieceBitboard[PawnCode] ^= R.FromTo64;
      own ^= R.FromTo64;
      fSquare[F] = PawnCode;
      fSquare[T] = 0;
      break;
    case mtWhitePawnCapture - mtWhitePawnMove:
      fPieceBitboard[PawnCode] ^= R.FromTo64;
      own ^= R.FromTo64;
      fSquare[F] = PawnCode;
      fPieceBitboard[R.Captured] ^= R.To64;
      other ^= R.To64;
      fSquare[T] = R.Captured;
      fGameStage = AUnmakeMove.GameStage;
      break;
    case mtWhitePawnPromote - mtWhitePawnMove:
    case mtWhitePawnPromoteCapture - mtWhitePawnMove:
      own ^= R.FromTo64;
      fPieceBitboard[PawnCode] ^= R.From64;
      fPieceBitboard[R.PromotedTo] ^= R.To64;
      fSquare[F] = PawnCode;
      fSquare[T] = 0;
      fGameStage = AUnmakeMove.GameStage;
      if (kind == mtWhitePawnPromoteCapture - mtWhitePawnMove)
      {
        fPieceBitboard[R.Captured] ^= R.To64;
        other ^= R.To64;
        fSquare[T] = R.Captured;
      }
      break;
    case mtWhiteEnPassant - mtWhitePawnMove: {
      const int victim = Us == White ? T - 8 : T + 8;
      fPieceBitboard[PawnCode] ^= R.FromTo64;
      own ^= R.FromTo64;
      fPieceBitboard[EnemyPawn] ^= std::uint64_t{1} << victim;
      other ^= std::uint64_t{1} << victim;
      fSquare[F] = PawnCode;
      fSquare[T] = 0;
      fSquare[victim] = EnemyPawn;
      break;
    }
    case mtWhiteKnightMove - mtWhitePawnMove:
    case mtWhiteBishopMove - mtWhitePawnMove:
    case mtWhiteRookMove - mtWhitePawnMove:
    case mtWhiteQueenMove - mtWhitePawnMove:
    case mtWhiteKingMove - mtWhitePawnMove:
    case mtWhiteKnightCapture - mtWhitePawnMove:
    case mtWhiteBishopCapture - mtWhitePawnMove:
    case mtWhiteRookCapture - mtWhitePawnMove:
    case mtWhiteQueenCapture - mtWhitePawnMove:
    case mtWhiteKingCapture - mtWhitePawnMove: {
      const std::uint8_t piece = static_cast<std::uint8_t>(Base + Knight + ((kind - 6) >> 1));
      fPieceBitboard[piece] ^= R.FromTo64;
      own ^= R.FromTo64;
      fSquare[F] = piece;
      fSquare[T] = 0;
      if (kind & 1)
      {
        fPieceBitboard[R.Captured] ^= R.To64;
        other ^= R.To64;
        fSquare[T] = R.Captured;
        fGameStage = AUnmakeMove.GameStage;
      }
      if (piece == Base + King)
        KingSq<Us>() = static_cast<std::uint8_t>(F);
      break;
    }
    case mtWhiteCastleKingside - mtWhitePawnMove: UnMakeCastling<Us>(Us == White ? 0 : 2); break;
    case mtWhiteCastleQueenside - mtWhitePawnMove: UnMakeCastling<Us>(Us == White ? 1 : 3); break;
    default: break;
  }
}

inline void TChessBoard::UnMakeMove(const TUnmakeMove& AUnmakeMove)
{
  fSideToMove ^= 1;
  fMoveCount50 = AUnmakeMove.MoveCount50;
  fCastling = AUnmakeMove.Castling;
  fEP_Square = AUnmakeMove.EP_Square;
  fMiddleGame = AUnmakeMove.MiddleGame;
  fEndgame = AUnmakeMove.EndGame;
  fInCheck = AUnmakeMove.InCheck;
  fHash = AUnmakeMove.Hash;
  const TMoveRecord& R = MoveTable[AUnmakeMove.Index];
  if (R.MoveType >= mtBlackPawnMove)
    UnMakeMoveOf<Black>(R, AUnmakeMove);
  else if (R.MoveType >= mtWhitePawnMove)
    UnMakeMoveOf<White>(R, AUnmakeMove);
  fDrawStackTop = fDrawStackTop == 0 ? DrawStackSize - 1 : fDrawStackTop - 1;
  if (fDrawStackCount > 0)
    --fDrawStackCount;
}

// The legality test is inline: it runs for every hash move.

// The one rule of castling, for the generators and the legality test alike. AAttacked() gives the
// opponent's attacks (at least on the king's path and the rook's square) and is called only once the
// cheap tests pass.
template <int Us, typename TAttacked>
inline bool TChessBoard::CastlingAllowed(int ACastle, TAttacked&& AAttacked) const
{
  constexpr std::uint8_t Base = Us == White ? 0 : 8;
  constexpr std::uint8_t EnemyBase = Base ^ 8;
  constexpr std::uint64_t BackRank = Us == White ? Rank1 : Rank8;
  const TCastleInfo& c = CastleInfo[ACastle];
  const int king = KingSq<Us>();
  // Rights bits 1, 2, 4, 8 belong to castle records 0..3. A right that a FEN granted without its king
  // and rook in place is never played.
  if (!(fCastling & (1 << ACastle)) || c.KingFrom != king || fSquare[c.RookFrom] != Base + Rook)
    return false;
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  if (c.EmptySquares & occ)
    return false;
  const std::uint64_t attacked = AAttacked();
  if (c.KingPath & attacked)
    return false;
  // The castling rook may be all that shields the king's path from a rook or queen on the back rank.
  const std::uint64_t rookFrom = Bit(c.RookFrom);
  const std::uint64_t enemyRooks = fPieceBitboard[EnemyBase + Rook] | fPieceBitboard[EnemyBase + Queen];
  return !((enemyRooks & BackRank) && (attacked & rookFrom) && (RookAttacks(king, occ & ~rookFrom) & enemyRooks));
}

template <int Us>
inline bool TChessBoard::IsCastlingLegal(int ACastle) const
{
  return CastlingAllowed<Us>(ACastle, [this] {
    const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
    return Us == White ? BlackAttacks(occ) : WhiteAttacks(occ);
  });
}

// Us is the side to move and the colour of R's kind.
template <int Us>
inline bool TChessBoard::IsMoveLegalOf(const TMoveRecord& R) const
{
  constexpr int Them = 1 - Us;
  constexpr std::uint8_t Base = Us == White ? 0 : 8;
  constexpr std::uint8_t EnemyBase = Base ^ 8;
  constexpr std::uint8_t PawnCode = Base + Pawn;
  constexpr int MoveKind = Us == White ? mtWhitePawnMove : mtBlackPawnMove;
  const int F = R.FromSquare;
  const int T = R.ToSquare;
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  // The piece of theirs that leaves the board (none on an empty to-square) and the squares emptied.
  std::uint64_t taken = R.To64;
  std::uint64_t vacated = R.From64;

  switch (R.MoveType - MoveKind)
  {
    case mtWhitePawnMove - mtWhitePawnMove:
    case mtWhitePawnPromote - mtWhitePawnMove:
      if (fSquare[F] != PawnCode || fSquare[T])
        return false;
      break;
    case mtWhiteDoublePawnMove - mtWhitePawnMove:
      if (fSquare[F] != PawnCode || fSquare[T] || fSquare[(F + T) >> 1])
        return false;
      break;
    case mtWhitePawnCapture - mtWhitePawnMove:
    case mtWhitePawnPromoteCapture - mtWhitePawnMove:
      if (fSquare[F] != PawnCode || fSquare[T] != R.Captured)
        return false;
      break;
    case mtWhiteEnPassant - mtWhitePawnMove: {
      const int victim = Us == White ? T - 8 : T + 8;
      if (fEP_Square != T || fSquare[F] != PawnCode || fSquare[T] || fSquare[victim] != EnemyBase + Pawn)
        return false;
      taken = std::uint64_t{1} << victim;
      // In check only the pawn that has just advanced may be taken this way, as the evasions have it.
      if (fInCheck && fInCheck != taken)
        return false;
      vacated |= taken;
      break;
    }
    case mtWhiteKnightMove - mtWhitePawnMove:
    case mtWhiteKnightCapture - mtWhitePawnMove:
      if (fSquare[F] != R.Piece || fSquare[T] != R.Captured)
        return false;
      break;
    case mtWhiteBishopMove - mtWhitePawnMove:
    case mtWhiteBishopCapture - mtWhitePawnMove:
    case mtWhiteRookMove - mtWhitePawnMove:
    case mtWhiteRookCapture - mtWhitePawnMove:
    case mtWhiteQueenMove - mtWhitePawnMove:
    case mtWhiteQueenCapture - mtWhitePawnMove:
      if (fSquare[F] != R.Piece || fSquare[T] != R.Captured || (Between[F][T] & occ))
        return false;
      break;
    case mtWhiteKingMove - mtWhitePawnMove:
    case mtWhiteKingCapture - mtWhitePawnMove:
      if (fSquare[F] != Base + King || fSquare[T] != R.Captured)
        return false;
      // Without the king on its square a checking slider also covers the square behind it.
      return !(FullCheck<Them>(T, (occ ^ R.From64) | R.To64) & ~R.To64);
    case mtWhiteCastleKingside - mtWhitePawnMove: return IsCastlingLegal<Us>(Us == White ? 0 : 2);
    case mtWhiteCastleQueenside - mtWhitePawnMove: return IsCastlingLegal<Us>(Us == White ? 1 : 3);
    default: return false;
  }

  const int king = KingSq<Us>();
  const std::uint64_t after = (occ & ~vacated) | R.To64;
  if (fInCheck)
    return !(fInCheck & (fInCheck - 1)) && !(FullCheck<Them>(king, after) & ~taken);
  // Not in check, only a line through an emptied square can open onto the king.
  if (!(vacated & QueenRays[king]))
    return true;
  const std::uint64_t diagonal = (fPieceBitboard[EnemyBase + Bishop] | fPieceBitboard[EnemyBase + Queen]) & ~taken;
  const std::uint64_t straight = (fPieceBitboard[EnemyBase + Rook] | fPieceBitboard[EnemyBase + Queen]) & ~taken;
  return !((BishopRays[king] & diagonal) && (BishopAttacks(king, after) & diagonal)) &&
         !((RookRays[king] & straight) && (RookAttacks(king, after) & straight));
}

inline bool TChessBoard::IsMoveLegal(std::uint16_t AIndex) const
{
  if (AIndex >= MoveTableSize)
    return false;
  const TMoveRecord& R = MoveTable[AIndex];
  // The kind names the colour; the blank record (also number 1, never filled) is no move.
  if (R.MoveType >= mtBlackPawnMove)
    return fSideToMove == Black && IsMoveLegalOf<Black>(R);
  if (R.MoveType >= mtWhitePawnMove)
    return fSideToMove == White && IsMoveLegalOf<White>(R);
  return false;
}
