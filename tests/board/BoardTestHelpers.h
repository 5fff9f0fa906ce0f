#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "board/uChessBoard.h"

// Reaches the board's private state for whole-state comparisons and for boards built square by square.
struct TChessBoardTestAccess
{
  // Every field that make/unmake and the FEN setter keep, the valid part of the position record included.
  static bool SameState(const TChessBoard& a, const TChessBoard& b)
  {
    if (std::memcmp(a.fSquare, b.fSquare, sizeof(a.fSquare)) != 0 ||
        std::memcmp(a.fPieceBitboard, b.fPieceBitboard, sizeof(a.fPieceBitboard)) != 0)
      return false;
    if (a.fAllWhitePieces != b.fAllWhitePieces || a.fAllBlackPieces != b.fAllBlackPieces ||
        a.fSideToMove != b.fSideToMove || a.fWhiteKingSquare != b.fWhiteKingSquare ||
        a.fBlackKingSquare != b.fBlackKingSquare || a.fEP_Square != b.fEP_Square || a.fCastling != b.fCastling ||
        a.fHash != b.fHash || a.fGameStage != b.fGameStage || a.fMiddleGame != b.fMiddleGame ||
        a.fEndgame != b.fEndgame || !(a.fCastlingSetup == b.fCastlingSetup) || a.fInCheck != b.fInCheck ||
        a.fMoveCount50 != b.fMoveCount50 || a.fDrawStackCount != b.fDrawStackCount ||
        a.fDrawStackTop != b.fDrawStackTop)
      return false;
    for (int i = 0; i < a.fDrawStackCount; ++i)
      if (a.DrawStackKey(i) != b.DrawStackKey(i))
        return false;
    return true;
  }

  // The pieces that attack AColor's king, recomputed from the squares.
  static std::uint64_t CheckersOf(const TChessBoard& b, int AColor) { return b.CheckersOf(AColor); }

  static void Put(TChessBoard& b, std::uint8_t piece, std::uint8_t square) { b.PutPiece(piece, square); }
  static void SetStage(TChessBoard& b, std::uint8_t stage) { b.fGameStage = stage; }
  static void SetSums(TChessBoard& b, std::int32_t mg, std::int32_t eg)
  {
    b.fMiddleGame = mg;
    b.fEndgame = eg;
  }
};

// The published perft positions, shared by the suites that walk their trees.
inline constexpr const char* Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
inline constexpr const char* RookEnding = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";
inline constexpr const char* Promotions = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
inline constexpr const char* Position5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
inline constexpr const char* Chess960 = "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";

// Calls AVisit on every position of the tree of ADepth plies below ABoard's, ABoard's own included.
template <typename TVisit>
void ForEachNode(TChessBoard& ABoard, int ADepth, TVisit&& AVisit)
{
  AVisit(ABoard);
  if (ADepth == 0)
    return;
  TMoveList list;
  ABoard.GenerateMoves(list);
  for (int i = 0; i < list.Count; ++i)
  {
    TUnmakeMove undo;
    ABoard.MakeMove(list.Move[i], undo);
    ForEachNode(ABoard, ADepth - 1, AVisit);
    ABoard.UnMakeMove(undo);
  }
}

// Square number of a name like "e4".
inline int Sq(std::string_view name)
{
  return (name[1] - '1') * 8 + (name[0] - 'a');
}

inline std::vector<std::string> MoveTexts(const TMoveList& list)
{
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count; ++i)
    texts.emplace_back(MoveText(list.Move[i]));
  return texts;
}

inline std::vector<std::string> Split(std::string_view text)
{
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size())
  {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos)
      end = text.size();
    if (end > start)
      words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The legal move with this text (castling as the king's two-square move or as king takes rook), or 0.
inline std::uint16_t FindMove(const TChessBoard& board, std::string_view text)
{
  TMoveList list;
  board.GenerateMoves(list);
  for (int i = 0; i < list.Count; ++i)
    if (MoveText(list.Move[i], false) == text || MoveText(list.Move[i], true) == text)
      return list.Move[i];
  return 0;
}

// Plays the moves of a space-separated list as game moves; false at the first one that is not legal.
inline bool PlayMoves(TChessBoard& board, std::string_view moves)
{
  for (const std::string& m : Split(moves))
  {
    const std::uint16_t n = FindMove(board, m);
    if (!n)
      return false;
    board.MakeGameMove(n);
  }
  return true;
}
