#include "board/uChessBoard.h"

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
