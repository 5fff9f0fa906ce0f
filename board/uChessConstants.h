#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Piece codes: white 1..6, black the same plus 8; the piece type is the code and 7.
inline constexpr std::uint8_t NoPiece = 0;
inline constexpr std::uint8_t WhitePawn = 1;
inline constexpr std::uint8_t WhiteKnight = 2;
inline constexpr std::uint8_t WhiteBishop = 3;
inline constexpr std::uint8_t WhiteRook = 4;
inline constexpr std::uint8_t WhiteQueen = 5;
inline constexpr std::uint8_t WhiteKing = 6;
inline constexpr std::uint8_t BlackPawn = 9;
inline constexpr std::uint8_t BlackKnight = 10;
inline constexpr std::uint8_t BlackBishop = 11;
inline constexpr std::uint8_t BlackRook = 12;
inline constexpr std::uint8_t BlackQueen = 13;
inline constexpr std::uint8_t BlackKing = 14;
inline constexpr std::uint8_t BlackPieceBit = 8;

inline constexpr std::uint8_t Pawn = 1;
inline constexpr std::uint8_t Knight = 2;
inline constexpr std::uint8_t Bishop = 3;
inline constexpr std::uint8_t Rook = 4;
inline constexpr std::uint8_t Queen = 5;
inline constexpr std::uint8_t King = 6;

// Side to move / colour index.
inline constexpr std::uint8_t White = 0;
inline constexpr std::uint8_t Black = 1;

// Undo record of one move: the board's values from before it.
struct TUnmakeMove
{
  std::int32_t Index = 0;
  std::uint8_t EP_Square = 0;
  std::uint8_t MoveCount50 = 0;
  std::uint8_t Castling = 0;
  std::uint64_t Hash = 0;
  std::uint64_t InCheck = 0;
  std::int32_t MiddleGame = 0;
  std::int32_t EndGame = 0;
  std::uint8_t GameStage = 0; // written and read only by moves that change the stage
};

enum TSearchState : std::uint8_t
{
  ssIdle,
  ssSearching,
  ssPondering
};

using TSearchMoveList = std::vector<std::uint16_t>;

// Scores, from the side to move's view: MATE is the mate bound and -MATE serves as minus infinity.
// Mating at ply p scores MATE - p, being mated p - MATE; a score at or beyond MateScore in size is a mate.
inline constexpr std::int32_t MATE = 2147483647;
inline constexpr std::int32_t MateScore = 2147483392;

// Tables filled once by InitChessConstants and read-only afterwards. Squares a1 = 0 .. h8 = 63.
extern std::uint64_t Between[64][64];          // strictly between two squares of one line, else 0
extern std::uint64_t BetweenInclusive[64][64]; // Between plus both ends
extern std::uint64_t RookRays[64];
extern std::uint64_t BishopRays[64];
extern std::uint64_t QueenRays[64];
extern std::uint64_t KingAttacks[64];
extern std::uint64_t KnightAttacks[64];
extern std::uint64_t FileMask[64];
extern std::uint64_t EPMaskWhite[8][8];      // [from file][ep file]: capturer on rank 5, victim, landing square
extern std::uint64_t EPMaskBlack[8][8];      // the same on ranks 4 and 3
extern std::uint16_t AttackKind[64][65];     // bit p: a piece of code p on b attacks a on an empty board
extern std::uint64_t DiagonalBeyond[64][64]; // ray from a through b, the squares past b
extern std::uint64_t OrthogonalBeyond[64][64];
extern std::uint64_t PawnAttacksWhite[64];
extern std::uint64_t PawnAttacksBlack[64];

// [capturing side][file]: the squares from which a pawn of that side could take en passant toward file.
inline constexpr std::array<std::array<std::uint64_t, 8>, 2> EPCapturers = [] {
  std::array<std::array<std::uint64_t, 8>, 2> t{};
  for (int f = 0; f < 8; ++f)
  {
    for (int side = 0; side < 2; ++side)
    {
      const int rank = side == 0 ? 4 : 3;
      std::uint64_t b = 0;
      if (f > 0)
        b |= std::uint64_t{1} << (rank * 8 + f - 1);
      if (f < 7)
        b |= std::uint64_t{1} << (rank * 8 + f + 1);
      t[side][f] = b;
    }
  }
  return t;
}();

// Squares whose rank and file lie between those of a and b, bounds included.
std::uint64_t RectangleMask(int a, int b);

void InitBetween();
void InitBetweenInclusive();
void InitSliderRays();
void InitEnPassantMasks();
void InitKingAttacks();
void InitKnightAttacks();
void InitFileMasks();
void InitAttackKinds();
void InitDiagonalBeyond();
void InitOrthogonalBeyond();
void InitPawnAttacks();

// Runs the builders above in their dependency order.
void InitChessConstants();
