/*
 * Fills the global bitboard tables that move generation and exchange evaluation index by square:
 * lines between squares, rays, step attacks, en passant masks and attack kinds. Squares run from
 * a1 = 0 to h8 = 63, with the rank in s >> 3 and the file in s & 7. InitChessConstants runs the
 * steps in an order that matters, since some tables are built from earlier ones. Until it has run
 * the tables are all zero, so it must precede any use of them.
 */
#include "board/uChessConstants.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/uBitTwiddling.h"

// Squares strictly between two others. It is empty for adjacent squares and also for pairs not on
// a common line, so an empty result does not prove alignment.
std::uint64_t Between[64][64];
std::uint64_t BetweenInclusive[64][64];
std::uint64_t RookRays[64];
std::uint64_t BishopRays[64];
std::uint64_t QueenRays[64];
std::uint64_t KingAttacks[64];
std::uint64_t KnightAttacks[64];
std::uint64_t FileMask[64];
std::uint64_t EPMaskWhite[8][8];
std::uint64_t EPMaskBlack[8][8];
std::uint16_t AttackKind[64][65];
std::uint64_t DiagonalBeyond[64][64];
std::uint64_t OrthogonalBeyond[64][64];
std::uint64_t PawnAttacksWhite[64];
std::uint64_t PawnAttacksBlack[64];

static constexpr bool OnBoard(int rank, int file)
{
  return rank >= 0 && rank < 8 && file >= 0 && file < 8;
}

// The two squares may be any opposite corners, in either order. RectangleMask(17, 63) spans files
// b to h and ranks 3 to 8, 42 squares.
std::uint64_t RectangleMask(int a, int b)
{
  const int r0 = std::min(a >> 3, b >> 3), r1 = std::max(a >> 3, b >> 3);
  const int f0 = std::min(a & 7, b & 7), f1 = std::max(a & 7, b & 7);
  std::uint64_t m = 0;
  for (int r = r0; r <= r1; ++r)
    for (int f = f0; f <= f1; ++f)
      m |= Bit(r * 8 + f);
  return m;
}

// Rank step first, then file step.
static constexpr int Directions[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

void InitBetween()
{
  for (int a = 0; a < 64; ++a)
  {
    for (int b = 0; b < 64; ++b)
    {
      Between[a][b] = 0;
      BetweenInclusive[a][b] = 0;
    }
    for (const auto& d : Directions)
    {
      std::uint64_t passed = 0;
      int r = (a >> 3) + d[0], f = (a & 7) + d[1];
      while (OnBoard(r, f))
      {
        const int s = r * 8 + f;
        // Stored before s joins passed, so the end square stays out. Going up from a1, a2 gets
        // nothing, a3 gets a2, and a4 gets a2 and a3.
        Between[a][s] = passed;
        passed |= Bit(s);
        r += d[0];
        f += d[1];
      }
    }
  }
}

// Reads Between, so that must be filled first. For squares not on a common line the result is just
// the two squares.
void InitBetweenInclusive()
{
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b)
      BetweenInclusive[a][b] = Between[a][b] | Bit(a) | Bit(b);
}

void InitSliderRays()
{
  for (int s = 0; s < 64; ++s)
  {
    const int rank = s >> 3, file = s & 7;
    std::uint64_t rook = 0, bishop = 0;
    for (int t = 0; t < 64; ++t)
    {
      // Without this skip the square would count as its own rook target, as both differences are
      // zero.
      if (t == s)
        continue;
      const int dr = (t >> 3) - rank, df = (t & 7) - file;
      if (dr == 0 || df == 0)
        rook |= Bit(t);
      else if (dr == df || dr == -df)
        bishop |= Bit(t);
    }
    RookRays[s] = rook;
    BishopRays[s] = bishop;
    QueenRays[s] = rook | bishop;
  }
}

void InitEnPassantMasks()
{
  for (int from = 0; from < 8; ++from)
  {
    for (int ep = 0; ep < 8; ++ep)
    {
      if (std::abs(from - ep) == 1)
      {
        // The capturer's square, the captured pawn's and the destination, meant to be XORed into
        // the occupancy. From file 4 to file 3 these are e5 (36), d5 (35) and d6 (43).
        EPMaskWhite[from][ep] = Bit(32 + from) | Bit(32 + ep) | Bit(40 + ep);
        EPMaskBlack[from][ep] = Bit(24 + from) | Bit(24 + ep) | Bit(16 + ep);
      }
      else
      {
        EPMaskWhite[from][ep] = 0;
        EPMaskBlack[from][ep] = 0;
      }
    }
  }
}

// Rank and file are checked separately, so a step over the edge is dropped instead of wrapping to
// the other side.
static std::uint64_t StepTargets(int s, const int (&steps)[8][2])
{
  std::uint64_t m = 0;
  for (const auto& d : steps)
  {
    const int r = (s >> 3) + d[0], f = (s & 7) + d[1];
    if (OnBoard(r, f))
      m |= Bit(r * 8 + f);
  }
  return m;
}

void InitKingAttacks()
{
  static constexpr int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  for (int s = 0; s < 64; ++s)
    KingAttacks[s] = StepTargets(s, steps);
}

void InitKnightAttacks()
{
  static constexpr int steps[8][2] = {{2, -1}, {-2, -1}, {-2, 1}, {2, 1}, {1, -2}, {-1, -2}, {-1, 2}, {1, 2}};
  for (int s = 0; s < 64; ++s)
    KnightAttacks[s] = StepTargets(s, steps);
}

void InitFileMasks()
{
  for (int s = 0; s < 64; ++s)
    FileMask[s] = RectangleMask(s & 7, 56 + (s & 7));
}

// Indexed by target, then by attacker's square; bit n is set if the piece with code n could attack
// along that pair on an empty board. Needs the knight, king and ray tables to be ready.
void InitAttackKinds()
{
  std::memset(AttackKind, 0, sizeof(AttackKind));
  // Targets with a white pawn's square nine below: b3 (17) is hit from a2 (8). The next three
  // blocks cover the other white step and both black ones.
  std::uint64_t r = RectangleMask(17, 63); // b3-h8
  while (r)
  {
    const int s = PopFirstSquare(r);
    AttackKind[s][s - 9] |= 1 << 1;
  }
  r = RectangleMask(16, 62); // a3-g8
  while (r)
  {
    const int s = PopFirstSquare(r);
    AttackKind[s][s - 7] |= 1 << 1;
  }
  r = RectangleMask(1, 47); // b1-h6
  while (r)
  {
    const int s = PopFirstSquare(r);
    AttackKind[s][s + 7] |= 1 << 9;
  }
  r = RectangleMask(0, 46); // a1-g6
  while (r)
  {
    const int s = PopFirstSquare(r);
    AttackKind[s][s + 9] |= 1 << 9;
  }
  for (int b = 0; b < 64; ++b)
  {
    std::uint64_t t = KnightAttacks[b];
    while (t)
      AttackKind[PopFirstSquare(t)][b] |= (1 << 2) | (1 << 10);
    t = KingAttacks[b];
    while (t)
      AttackKind[PopFirstSquare(t)][b] |= (1 << 6) | (1 << 14);
    t = BishopRays[b];
    while (t)
      AttackKind[PopFirstSquare(t)][b] |= (1 << 3) | (1 << 5) | (1 << 11) | (1 << 13);
    t = RookRays[b];
    while (t)
      AttackKind[PopFirstSquare(t)][b] |= (1 << 4) | (1 << 5) | (1 << 12) | (1 << 13);
  }
}

static int Sign(int x)
{
  return (x > 0) - (x < 0);
}

// The squares past b on the ray from a through b, when the pair passes the line test.
static std::uint64_t Beyond(int a, int b, bool diagonal)
{
  if (a == b)
    return 0;
  const int dr = (b >> 3) - (a >> 3), df = (b & 7) - (a & 7);
  // On a rank or file exactly one difference is zero; on a diagonal both are nonzero and equal in
  // size.
  const bool onLine = diagonal ? (dr != 0 && std::abs(dr) == std::abs(df)) : ((dr == 0) != (df == 0));
  if (!onLine)
    return 0;
  const int sr = Sign(dr), sf = Sign(df);
  std::uint64_t m = 0;
  // Starts one step past b, so b is left out. From a1 through c3 this gives d4 to h8, and with b
  // on the edge nothing.
  int r = (b >> 3) + sr, f = (b & 7) + sf;
  while (OnBoard(r, f))
  {
    m |= Bit(r * 8 + f);
    r += sr;
    f += sf;
  }
  return m;
}

void InitDiagonalBeyond()
{
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b)
      DiagonalBeyond[a][b] = Beyond(a, b, true);
}

void InitOrthogonalBeyond()
{
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b)
      OrthogonalBeyond[a][b] = Beyond(a, b, false);
}

void InitPawnAttacks()
{
  for (int s = 0; s < 64; ++s)
  {
    const std::uint64_t b = Bit(s);
    // From e4 (28) white hits d5 (35) and f5 (37), black d3 (19) and f3 (21). The file masks stop
    // wrapping at the sides.
    PawnAttacksWhite[s] = s < 56 ? ((b & ~FileA) << 7) | ((b & ~FileH) << 9) : 0;
    PawnAttacksBlack[s] = s > 7 ? ((b & ~FileA) >> 9) | ((b & ~FileH) >> 7) : 0;
  }
}

// InitBetweenInclusive must follow InitBetween, and InitAttackKinds must follow the slider, king
// and knight steps; otherwise they would copy zeros without any error.
void InitChessConstants()
{
  InitBetween();
  InitBetweenInclusive();
  InitSliderRays();
  InitEnPassantMasks();
  InitKingAttacks();
  InitKnightAttacks();
  InitFileMasks();
  InitAttackKinds();
  InitDiagonalBeyond();
  InitOrthogonalBeyond();
  InitPawnAttacks();
}
