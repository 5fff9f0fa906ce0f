/*
 * Builds move lists as 16-bit move indexes taken from lookup tables, with one set of templates
 * serving both colours. The entry points pick the colour and, when fInCheck is set, switch to the
 * evasion generator. Otherwise pinned pieces move first along their pin lines, then the free
 * pieces, the king against the opponent's attacks, en passant and castling. Legality is settled
 * while generating, so it depends on the bitboards, fSquare and fInCheck agreeing with each other.
 * Moves go through a TMoveWriter, and the list's count becomes valid only when that writer is
 * destroyed.
 */
#include "board/uChessBoard.h"

namespace {

// Everything that differs between the colours, looked up from the side to move.
template <int Us>
struct Side
{
  // White piece codes lie below 8 and black ones start at 8, so Base plus a kind indexes
  // fPieceBitboard, and piece & 7 recovers the kind.
  static constexpr std::uint8_t Base = Us == White ? 0 : 8;
  static constexpr std::uint8_t EnemyBase = Us == White ? 8 : 0;
  static constexpr std::uint8_t PawnCode = Base + Pawn;
  static constexpr std::uint64_t PromotionRank = Us == White ? Rank8 : Rank1;
  // The second rank as each colour sees it: Rank1 << 8 is rank 2, Rank8 >> 8 is rank 7.
  static constexpr std::uint64_t StartRank = Us == White ? Rank1 << 8 : Rank8 >> 8;
  // Single pushes that land here may push on: ranks 3 (white) and 6 (black).
  static constexpr std::uint64_t DoubleStepRank = Us == White ? Rank3 : Rank6;
  // Signed, so that to - Up is the square behind for either colour; adding it to a square gives
  // the push target.
  static constexpr int Up = Us == White ? 8 : -8;
  // Pawn captures in the order both colours share in square arithmetic: the 9-step first.
  static constexpr int FirstStep = Us == White ? 9 : -9;
  static constexpr int SecondStep = Us == White ? 7 : -7;
  // Single bits of fCastling: white owns 1 and 2, black 4 and 8.
  static constexpr std::uint8_t KingsideRight = Us == White ? 1 : 4;
  static constexpr std::uint8_t QueensideRight = Us == White ? 2 : 8;
  // Index into CastleInfo. The queenside entry must follow directly, since MayCastle and
  // AddCastlings reach it by adding 1; the castling move indexes are laid out the same way.
  static constexpr int KingsideCastle = Us == White ? 0 : 2;
  static constexpr std::uint16_t KingsideMove = Us == White ? WhiteCastleKingsideMove : BlackCastleKingsideMove;
  // Promotion pieces for pushes and ordinary captures: queen, knight, bishop, rook.
  static constexpr std::uint8_t Promotions[4] = {Base + Queen, Base + Knight, Base + Bishop, Base + Rook};
  // A pinned pawn taking its pinner promotes as queen, knight, rook, bishop.
  static constexpr std::uint8_t PinnedPromotions[4] = {Base + Queen, Base + Knight, Base + Rook, Base + Bishop};

  static constexpr std::uint64_t PushUp(std::uint64_t b) { return Us == White ? b << 8 : b >> 8; }
  // The edge file is masked off before the shift because squares run on from one rank to the next.
  // A white pawn on h4 is square 31, and 31 + 9 = 40 would be a6.
  static constexpr std::uint64_t FirstCaptures(std::uint64_t pawns)
  {
    return Us == White ? (pawns & ~FileH) << 9 : (pawns & ~FileA) >> 9;
  }
  static constexpr std::uint64_t SecondCaptures(std::uint64_t pawns)
  {
    return Us == White ? (pawns & ~FileA) << 7 : (pawns & ~FileH) >> 7;
  }
  // Row of masks for a capturer on the given file, indexed next by the file of the en passant
  // square.
  static const std::uint64_t* EPMask(int AFromFile)
  {
    return Us == White ? EPMaskWhite[AFromFile] : EPMaskBlack[AFromFile];
  }
};

// b & (b - 1) clears the lowest set bit, so anything left means a second square: 12 & 11 = 8
// rejects a pair. The empty set is rejected separately.
bool IsSingleSquare(std::uint64_t b)
{
  return b && !(b & (b - 1));
}

} // namespace

// Union of the squares that colour Us attacks. Squares holding its own pieces are included, which
// is what stops the enemy king from taking a defended piece. The occupancy is a parameter so that
// a caller can lift the king off the board first.
template <int Us>
std::uint64_t TChessBoard::Attacks(std::uint64_t AOccupied) const
{
  constexpr std::uint8_t Base = Side<Us>::Base;
  const std::uint64_t pawns = fPieceBitboard[Base + Pawn];
  std::uint64_t a = Side<Us>::FirstCaptures(pawns) | Side<Us>::SecondCaptures(pawns) | KingAttacks[KingSq<Us>()];
  std::uint64_t b = fPieceBitboard[Base + Knight];
  while (b)
    a |= KnightAttacks[PopFirstSquare(b)];
  // Queens are walked twice, once here with the bishops and once below with the rooks, so that the
  // two passes together give their full reach.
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

// Generators write through a cursor kept in a register and set the list's count once at the end; like
// TMoveList::Add it drops moves past the capacity.
struct TChessBoard::TMoveWriter
{
  TMoveList& List;
  // Starts at the front of the list, so whatever the list held before is overwritten, not
  // extended.
  std::uint16_t* Next;
  std::uint16_t* const End;

  explicit TMoveWriter(TMoveList& AList)
      : List(AList), Next(AList.Move.data()), End(AList.Move.data() + TMoveList::Capacity)
  {}
  // Until this runs List.Count is stale, so a generator must not read it while its writer is
  // alive. The cast to eight bits requires Capacity to be at most 255.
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

// ALookup is the row for one mover, indexed by destination. The target set is passed by value and
// emptied bit by bit, lowest square first, which fixes the order of the moves.
inline void AddSquares(TMoveWriter& AList, std::uint64_t ATargets, const std::uint16_t* ALookup)
{
  while (ATargets)
    AList.Add(ALookup[PopFirstSquare(ATargets)]);
}

// The captured piece is part of the move index, so ASquares must hold a piece on each target. En
// passant has its own table because its destination square is empty.
inline void AddCaptures(TMoveWriter& AList, std::uint64_t ATargets, const std::uint16_t (*ALookup)[16],
                        const std::uint8_t* ASquares)
{
  while (ATargets)
  {
    const int to = PopFirstSquare(ATargets);
    AList.Add(ALookup[to][ASquares[to]]);
  }
}

// Quiet moves need the colour to find their table row, while captures do not: the code of the
// captured piece already tells which side is moving. Quiet moves are written before captures.
template <int Kind, int Us>
inline void AddPieceMoves(TMoveWriter& AList, int AFrom, std::uint64_t AQuiet, std::uint64_t ACaptures,
                          const std::uint8_t* ASquares)
{
  AddSquares(AList, AQuiet, QuietMoveLookup[Us][Kind][AFrom]);
  AddCaptures(AList, ACaptures, CaptureLookup[Kind][AFrom], ASquares);
}

// The destination and the coloured piece code are enough to identify the move, since a pushed pawn
// can only come from the square behind. Moves are written in the order of APieces.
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
  // Also holds promotions by a plain push, although nothing is captured.
  gCaptures,
  // The rest, without push promotions, so that gCaptures and gQuiet together give the moves of
  // gAll with none in both.
  gQuiet
};

} // namespace

template <int Us>
void TChessBoard::AddEnPassant(TMoveWriter& AMoveList, bool AInCheck) const
{
  using S = Side<Us>;
  // Zero stands for no en passant square; a1 can never be one, so the value is free for this.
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
  // Enemy sliders that share a line with the king. Between is also empty for squares that do not
  // line up, so without the ray mask an unrelated slider would make the capture look illegal.
  const std::uint64_t rooks = (fPieceBitboard[E + Rook] | fPieceBitboard[E + Queen]) & RookRays[king];
  const std::uint64_t bishops = (fPieceBitboard[E + Bishop] | fPieceBitboard[E + Queen]) & BishopRays[king];
  // Pinned pawns are not filtered out here. The occupancy test below covers them along with the
  // cases an ordinary pin test misses.
  std::uint64_t candidates = fPieceBitboard[S::PawnCode] & EPCapturers[Us][f];
  while (candidates)
  {
    const int g = PopFirstSquare(candidates) & 7;
    // The board after the capture: the XOR clears the capturer and the captured pawn and fills the
    // destination. For a white pawn on e5 taking on d6 it flips e5, d5 and d6. With a white king
    // on a5 and a black rook on h5 both pawns leave the rank at once, so neither counted as
    // pinned, yet the king would be exposed.
    const std::uint64_t after = occ ^ S::EPMask(g)[f];
    bool legal = true;
    // An empty line between king and slider means check after the capture; one such slider is
    // enough to end both loops.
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
  // Side 0 is kingside and 1 queenside. AAttacked has to be exact on the castling squares, so it
  // must come from KingDanger called with castling set.
  for (int side = 0; side < 2; ++side)
    if (CastlingAllowed<Us>(S::KingsideCastle + side, [AAttacked] { return AAttacked; }))
      AMoveList.Add(static_cast<std::uint16_t>(S::KingsideMove + side));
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

  // Only sliders already aligned with the king can pin. Diagonal pins come first, then those on
  // ranks and files, with the same steps.
  std::uint64_t pinners = (APieces[E + Bishop] | APieces[E + Queen]) & BishopRays[AKing];
  while (pinners)
  {
    const int p = PopFirstSquare(pinners);
    const std::uint64_t line = Between[AKing][p];
    const std::uint64_t blockers = line & AOccupied;
    // No blocker would be a check, and two or more shield each other, so neither is a pin. A
    // single enemy blocker leaves nothing of ours to restrict.
    if (!IsSingleSquare(blockers) || !(blockers & AOwn))
      continue;
    // Recorded whatever the piece is, even if it gets no move here. A pinned knight, or a rook
    // pinned on a diagonal, thus ends up with none, because GenerateFor skips the whole set.
    pinned |= blockers;
    const int sq = FirstSquare(blockers);
    const std::uint8_t piece = ASquares[sq];
    if (piece == B + Pawn)
    {
      // A diagonally pinned pawn can move only by taking the pinner itself, which must stand one
      // capture step ahead. En passant along the pin line is left to AddEnPassant.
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
      // The pinner is always reachable, as the pinned piece is the only one between it and the
      // king. It is added separately because line leaves out both end squares.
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
      // A pawn pinned along its file keeps its pushes, while one pinned along a rank has no move.
      // Promotion cannot arise: the king or the pinner stands ahead on the file, so the last rank
      // is either blocked or out of reach.
      if (What != gCaptures && (p & 7) == (sq & 7))
      {
        const int one = sq + S::Up;
        if (!ASquares[one])
        {
          AList.Add(PawnPushLookup[Us][one]);
          // The second step is tried only inside the test of the first, so a pawn never jumps over
          // a piece.
          if ((Bit(sq) & S::StartRank) && !ASquares[one + S::Up])
            AList.Add(DoublePushLookup[Us][one + S::Up]);
        }
      }
    }
    else if (piece == B + Rook || piece == B + Queen)
    {
      // Same scheme as on the diagonals, for the pieces that can move along a rank or file. The
      // slider may approach its king or the pinner, but not leave the line.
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
  // Subtracting the step from the target gives the pawn's square, so AStep must be the one that
  // produced ATargets: a target on d5 (35) with step 9 came from c4 (26).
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

// Moves of everything but the king for a side that is not in check. King moves, en passant and
// castling are left to the callers, because they depend on enemy attacks or on the board after the
// move.
template <int Us, TGenerate What>
void GenerateFor(const std::uint64_t* APieces, const std::uint8_t* ASquares, int AKing, std::uint64_t AOwn,
                 std::uint64_t AOpponent, TMoveWriter& AList)
{
  using S = Side<Us>;
  constexpr std::uint8_t B = S::Base;
  const std::uint64_t occ = AOwn | AOpponent;
  const std::uint64_t empty = ~occ;
  // Must run before the loops below: it has already written the pinned pieces' moves, and its
  // result keeps them from being generated again without the restriction.
  const std::uint64_t pinned = GeneratePinned<Us, What>(AList, APieces, ASquares, AKing, AOwn, occ);
  const std::uint64_t free = ~pinned;

  const std::uint64_t pawns = APieces[B + Pawn] & free;
  // Still includes pushes to the last rank; those are split off below and go with the captures.
  const std::uint64_t pushed = S::PushUp(pawns) & empty;
  if (What != gCaptures)
  {
    AddSquares(AList, pushed & ~S::PromotionRank, PawnPushLookup[Us]);
    // The second step starts from pawns whose first step landed on an empty square, so both
    // squares are known to be free. A pawn from e2 passes through e3 and needs e4 empty too.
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

  // A zero mask switches off one half of AddPieceMoves, so the loops below serve all three kinds
  // of generation unchanged.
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

// Looks outward from each square instead of from the pieces: if a knight on s would hit an enemy
// knight, that knight attacks s. The cheap table tests come first, and the slider lookups run only
// when those fail. Returns the subset of ASquares that is attacked.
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
  // Castling needs squares the king does not step to, hence the whole map. With three or more
  // targets the map is used as well; with one or two, or none, the squares are tested one by one.
  if (ACastling || PopCount(ANeeded) > 2)
    return Attacks<1 - Us>(AOccupied);
  return AttackedSquares<1 - Us>(ANeeded, AOccupied);
}

// Checks only the rights and the empty squares, to decide whether a full attack map is worth
// building. Attacked squares are judged later, in AddCastlings.
template <int Us>
bool TChessBoard::MayCastle() const
{
  using S = Side<Us>;
  const std::uint64_t occ = fAllWhitePieces | fAllBlackPieces;
  return ((fCastling & S::KingsideRight) && !(CastleInfo[S::KingsideCastle].EmptySquares & occ)) ||
         ((fCastling & S::QueensideRight) && !(CastleInfo[S::KingsideCastle + 1].EmptySquares & occ));
}

// Expects a side that is not in check: nothing here limits the other pieces to answering one.
template <int Us>
void TChessBoard::GenerateAll(TMoveList& AMoveList) const
{
  TMoveWriter w(AMoveList);
  const int king = KingSq<Us>();
  const std::uint64_t own = Own<Us>(), opp = Other<Us>();
  GenerateFor<Us, gAll>(fPieceBitboard, fSquare, king, own, opp, w);
  const bool castling = MayCastle<Us>();
  std::uint64_t t = KingAttacks[king] & ~own;
  // The king can stay in the occupancy here, unlike in GenerateEvasions: without a check no enemy
  // slider looks through its square, so stepping away uncovers nothing.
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
  // Captures only, so few squares need testing and castling is passed as false. A defended piece
  // counts as attacked and drops out.
  const std::uint64_t t = KingAttacks[king] & opp;
  AddPieceMoves<King, Us>(w, king, 0, t & ~KingDanger<Us>(t, own | opp, false), fSquare);
  AddEnPassant<Us>(w, false);
}

// Complements GenerateCapturesOf: castling belongs here, en passant there. It too expects a side
// that is not in check.
template <int Us>
void TChessBoard::GenerateQuietOf(TMoveList& AMoveList) const
{
  TMoveWriter w(AMoveList);
  const int king = KingSq<Us>();
  const std::uint64_t own = Own<Us>(), opp = Other<Us>();
  GenerateFor<Us, gQuiet>(fPieceBitboard, fSquare, king, own, opp, w);
  const bool castling = MayCastle<Us>();
  const std::uint64_t t = KingAttacks[king] & ~(own | opp);
  // One attack set serves both the king's steps and the castlings, which is why the castling test
  // comes before it.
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
  // Castling is passed as false because it is never a way out of check, so no castling is
  // generated below.
  t &= ~KingDanger<Us>(t, occ & ~Bit(king), false);
  AddPieceMoves<King, Us>(w, king, t & ~opp, t & opp, fSquare);
  // Two checkers (or more, from a FEN) leave only king moves; so does a call without check.
  if (!fInCheck || (fInCheck & (fInCheck - 1)))
    return;

  const int checker = FirstSquare(fInCheck);
  // Empty for a knight, a pawn or an adjacent checker, which leaves capturing it as the only
  // answer besides a king move.
  const std::uint64_t block = Between[king][checker];
  const std::uint64_t evasion = block | Bit(checker);
  // Pinned pieces get no move at all here. The pin line and the checking line meet only at the
  // king, so a piece held on one can neither block nor capture on the other. Enemy blockers may
  // land in this set too, without effect, as it only masks our own pieces.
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
  // Pushes can only block, so they are limited to the squares between. The double push is derived
  // from the unrestricted pushes, since its first step need not block anything.
  AddSquares(w, pushed & block & ~S::PromotionRank, PawnPushLookup[Us]);
  AddSquares(w, S::PushUp(pushed & S::DoubleStepRank) & empty & block, DoublePushLookup[Us]);
  for (std::uint64_t b = pushed & S::PromotionRank & block; b;)
    AddPromotions(w, PopFirstSquare(b), S::Promotions);
  // The checker is the only enemy piece inside evasion, so each of these calls yields captures of
  // that piece alone.
  AddPawnCaptures<Us>(w, S::FirstCaptures(pawns) & opp & evasion, S::FirstStep, fSquare);
  AddPawnCaptures<Us>(w, S::SecondCaptures(pawns) & opp & evasion, S::SecondStep, fSquare);
  AddEnPassant<Us>(w, true);

  for (std::uint64_t b = fPieceBitboard[B + Knight] & free; b;)
  {
    const int from = PopFirstSquare(b);
    // The mask keeps blocking squares and the checker's square; the split into empty and opp then
    // sorts them into quiet moves and captures. The sliders below work the same way.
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

// The wrappers named by colour do not look at fSideToMove or choose evasions on check. A caller
// who is not sure of the position should use GenerateMoves and its siblings.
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

// If fSideToMove is neither colour, no writer is created and the list keeps its old contents and
// count.
void TChessBoard::GenerateMoves(TMoveList& AMoveList) const
{
  if (fSideToMove == White)
    fInCheck ? GenerateEvasions<White>(AMoveList) : GenerateAll<White>(AMoveList);
  else if (fSideToMove == Black)
    fInCheck ? GenerateEvasions<Black>(AMoveList) : GenerateAll<Black>(AMoveList);
}

// In check this returns the full set of evasions, quiet ones included. GenerateQuietMoves does the
// same, so calling both in check yields the same moves twice.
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

// Being in check with no evasion is mate; without check the answer is false even if no move
// exists, so stalemate is not reported. The count can be read here because the generator's writer
// is already gone.
bool TChessBoard::IsCheckmate() const
{
  if (!fInCheck)
    return false;
  TMoveList list;
  GenerateEvadeCheck(list);
  return list.Count == 0;
}
