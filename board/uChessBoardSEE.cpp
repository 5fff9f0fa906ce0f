#include "board/uChessBoard.h"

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
