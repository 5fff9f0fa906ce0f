#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

// The process-wide move table: every move any position can hold, numbered once at start-up. A move is
// carried everywhere as its 16-bit number; nothing about it is computed during search.

enum TChessMoveType : std::uint8_t
{
  mtBlank,
  mtNullMove,
  mtWhitePawnMove,
  mtWhiteDoublePawnMove,
  mtWhitePawnCapture,
  mtWhitePawnPromote,
  mtWhitePawnPromoteCapture,
  mtWhiteEnPassant,
  mtWhiteKnightMove,
  mtWhiteKnightCapture,
  mtWhiteBishopMove,
  mtWhiteBishopCapture,
  mtWhiteRookMove,
  mtWhiteRookCapture,
  mtWhiteQueenMove,
  mtWhiteQueenCapture,
  mtWhiteKingMove,
  mtWhiteKingCapture,
  mtWhiteCastleKingside,
  mtWhiteCastleQueenside,
  mtBlackPawnMove,
  mtBlackDoublePawnMove,
  mtBlackPawnCapture,
  mtBlackPawnPromote,
  mtBlackPawnPromoteCapture,
  mtBlackEnPassant,
  mtBlackKnightMove,
  mtBlackKnightCapture,
  mtBlackBishopMove,
  mtBlackBishopCapture,
  mtBlackRookMove,
  mtBlackRookCapture,
  mtBlackQueenMove,
  mtBlackQueenCapture,
  mtBlackKingMove,
  mtBlackKingCapture,
  mtBlackCastleKingside,
  mtBlackCastleQueenside,
};

// One move. Laid out in one 64-byte line so that make/unmake touch a single cache line per move.
// Trivially copyable: the text is a fixed array ("a7a8q" plus its terminator).
struct alignas(64) TMoveRecord
{
  std::uint64_t FromTo64;
  std::uint64_t To64;
  std::uint64_t From64;
  std::uint64_t HashDelta; // pieces moved, taken or created, and the side key; no castling/ep keys
  std::int32_t MiddlegameScoreDelta;
  std::int32_t EndgameScoreDelta;
  std::int32_t StageDelta;
  TChessMoveType MoveType;
  std::uint8_t FromSquare;
  std::uint8_t ToSquare; // for en passant the landing square
  std::uint8_t Piece;    // the pawn's code also for a promotion
  std::uint8_t Captured;
  std::uint8_t PromotedTo;
  std::uint8_t CastlingMask; // AND-mask of the castling rights kept after the move
  std::uint16_t mvvLVA;      // ordering key of captures and promotions, 0 otherwise
  char uciString[6];

  // Coordinate text from the squares and the promotion piece (e2e4, a7a8q).
  std::string AsString() const;
};

inline constexpr int MoveTableSize = 45386;

// Move numbers with a fixed meaning.
inline constexpr std::uint16_t NoMove = 0;
inline constexpr std::uint16_t NullMoveNumber = 1;
inline constexpr std::uint16_t WhiteCastleKingsideMove = 2;
inline constexpr std::uint16_t WhiteCastleQueensideMove = 3;
inline constexpr std::uint16_t BlackCastleKingsideMove = 4;
inline constexpr std::uint16_t BlackCastleQueensideMove = 5;

// pawn 100, knight 300, bishop 300, rook 500, queen 900, king 2000, for both colours.
inline constexpr std::array<std::uint16_t, 16> PieceValue = {0, 100, 300, 300, 500, 900, 2000, 0,
                                                             0, 100, 300, 300, 500, 900, 2000, 0};

// Read-only after start-up except records 2..5 and the CastlingMask fields, which only the castling
// setup below rewrites (protocol thread, never while a search runs).
extern TMoveRecord MoveTable[MoveTableSize];

// Move lookups: 0 where no such move exists. Colour index 0 white, 1 black; a piece kind is the piece code
// and 7 (knight 2 .. king 6); captured and promoted pieces are full piece codes. Every record from 6 on
// has exactly one slot; records 0..5 have none (castlings are numbers 2..5 directly).
extern std::uint16_t QuietMoveLookup[2][8][64][64];          // [colour][kind][from][to]
extern std::uint16_t PawnPushLookup[2][64];                  // [colour][to], single pushes, no promotion
extern std::uint16_t DoublePushLookup[2][64];                // [colour][to]
extern std::uint16_t CaptureLookup[8][64][64][16];           // [kind][from][to][captured], both colours
extern std::uint16_t PawnCaptureLookup[64][64][16];          // [from][to][captured], no promotion
extern std::uint16_t PromotionLookup[64][16];                // [to][promoted]
extern std::uint16_t PromotionCaptureLookup[64][64][16][16]; // [from][to][captured][promoted]
extern std::uint16_t EnPassantLookup[2][8][8];               // [colour][from file][to file]

void ClearMoveLookups();
void BuildMoveRecords();
void BuildMoveLookups();

// Files of the king and of the two castling rooks, one setup per board, valid for both colours.
struct TChessCastlingSetup
{
  std::uint8_t KingFile = 0;
  std::uint8_t QueensideRookFile = 0;
  std::uint8_t KingsideRookFile = 0;

  constexpr bool Chess960() const { return !(KingFile == 4 && QueensideRookFile == 0 && KingsideRookFile == 7); }
  constexpr bool operator==(const TChessCastlingSetup&) const = default;
};

inline constexpr TChessCastlingSetup StandardCastlingSetup{4, 0, 7};

struct TCastleInfo
{
  std::uint64_t EmptySquares; // must be empty: the span of all four squares without the king and rook
  std::uint64_t KingPath;     // king start to end, both included: none may be attacked
  std::uint8_t KingFrom;
  std::uint8_t KingTo; // g1, c1, g8 or c8
  std::uint8_t RookFrom;
  std::uint8_t RookTo; // f1, d1, f8 or d8
  std::uint64_t RookFromTo;
  std::uint64_t KingFromTo;
  std::uint8_t CastlingMask; // 12 for the white castlings, 3 for the black ones
  std::int32_t MiddlegameScoreDelta;
  std::int32_t EndgameScoreDelta;
  // Both texts are kept so the move text can be chosen by a flag instead of being rewritten while
  // search threads read it.
  char StandardText[6]; // the king's two-square move: e1g1
  char Chess960Text[6]; // the king taking its own rook: e1h1
};

// 0 white king side, 1 white queen side, 2 black king side, 3 black queen side (moves 2, 3, 4, 5).
extern TCastleInfo CastleInfo[4];

// Builds CastleInfo and records 2..5 for the setup (letters A..H, a..h taken as upper case); A, E, H is
// standard chess, anything else Chess960. Which text form castling is written in is not the setup's
// business: the search's Chess960 flag chooses it (SetCastlingUCIStrings).
void SetCastlingSetup(char QueensideRookLetter, char KingLetter, char KingsideRookLetter);

// SetCastlingSetup for files 0..7, then SetCastlingMasks for the same files, so the masks always match
// the castle records whichever board set them last. Records and masks already built for that setup are
// not rewritten.
void SetCastlingFiles(int QueensideRookFile, int KingFile, int KingsideRookFile);

// Sets CastlingMask of every record from 6 on for the setup. Does nothing when the masks are already
// built for that setup (one process-wide record of it, CastlingMasksSetup()).
void SetCastlingMasks(int QueensideRookFile, int KingFile, int KingsideRookFile);

// The setup the castling masks were last built for.
TChessCastlingSetup CastlingMasksSetup();

// Marks the castling masks as not built, so that the next SetCastlingMasks writes them all: the table's
// builder has just cleared them.
void ForgetCastlingMasks();

// Chooses the castling texts: the king taking its own rook when Chess960 is on, the king's two-square
// move otherwise. Only a flag changes, so a reader of move texts never sees a text half written.
void SetCastlingUCIStrings(bool Chess960);

// Written by SetCastlingUCIStrings: in the engine only by the pool, as it queues a search's jobs, so
// every line of one search writes castling in one form. Read by every thread that writes move texts.
extern std::atomic<bool> CastlingTextsChess960;

// The text of a move: every reader that prints or compares move texts uses one of these, never
// MoveTable[n].uciString for numbers 2..5. The two-argument form takes the Chess960 flag explicitly.
// A number past the table is a caller's fault; it reads as no move.
inline std::string_view MoveText(std::uint16_t move, bool chess960)
{
  assert(move < MoveTableSize);
  if (move >= MoveTableSize)
    return "0000";
  if (move >= WhiteCastleKingsideMove && move <= BlackCastleQueensideMove)
  {
    const TCastleInfo& c = CastleInfo[move - WhiteCastleKingsideMove];
    return chess960 ? c.Chess960Text : c.StandardText;
  }
  return MoveTable[move].uciString;
}

inline std::string_view MoveText(std::uint16_t move)
{
  return MoveText(move, CastlingTextsChess960.load(std::memory_order_relaxed));
}

// The move table's start-up: BuildMoveRecords, BuildMoveLookups, then the masks of the standard setup.
void InitMoveTables();

// One position's moves with their ordering values; lives inside its owner and never allocates.
struct TMoveList
{
  static constexpr int Capacity = 221;

  std::array<std::uint16_t, Capacity> Move{};
  std::array<std::int64_t, Capacity> Value{};
  std::uint8_t Count = 0;

  // A position set from FEN can have more legal moves than fit: the extra ones are dropped, so nothing
  // is written past the arrays and Count never wraps.
  void Add(std::uint16_t AMoveIndex)
  {
    if (Count < Capacity)
      Move[Count++] = AMoveIndex;
  }

  void Add(std::uint16_t AMoveIndex, std::int32_t AValue)
  {
    if (Count < Capacity)
    {
      Value[Count] = AValue;
      Move[Count++] = AMoveIndex;
    }
  }

  void Clear() { Count = 0; }

  // Order is not kept: the last entry fills the hole. An index outside the list changes nothing.
  void Delete(int AIndex)
  {
    if (AIndex < 0 || AIndex >= Count)
      return;
    --Count;
    Move[AIndex] = Move[Count];
    Value[AIndex] = Value[Count];
  }

  // Among equal values the highest index wins, as the downward scan meets it first. An empty list
  // gives NoMove.
  std::uint16_t GetBestMove()
  {
    if (Count == 0)
      return NoMove;
    std::int32_t best = -2147483647;
    int chosen = 0;
    for (int i = Count - 1; i >= 0; --i)
      if (Value[i] > best)
      {
        best = static_cast<std::int32_t>(Value[i]);
        chosen = i;
      }
    const std::uint16_t m = Move[chosen];
    Delete(chosen);
    return m;
  }

  // Moves every entry of AMoveList that neither captures nor promotes (castlings included) into this list.
  void GetQuiet(TMoveList& AMoveList)
  {
    Count = 0;
    for (int i = AMoveList.Count - 1; i >= 0; --i)
    {
      const TMoveRecord& r = MoveTable[AMoveList.Move[i]];
      if (r.Captured == 0 && r.PromotedTo == 0)
      {
        Add(AMoveList.Move[i]);
        AMoveList.Delete(i);
      }
    }
  }

  int IndexOf(std::uint16_t AMove) const
  {
    for (int i = 0; i < Count; ++i)
      if (Move[i] == AMove)
        return i;
    return -1;
  }

  // The move texts, each followed by a carriage return, on the system clipboard.
  void CopyToClipboard() const;
};
