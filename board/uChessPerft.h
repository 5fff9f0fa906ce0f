#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "board/uChessBoard.h"

// One ply of a perft run: the position's moves and the undo record of the move made there.
struct TPerftPly
{
  TMoveList MoveList;
  TUnmakeMove UnMakeMove;
};

// Legal move paths of ADepth plies (at least 1) from ABoard's position, using APlies[0] .. APlies[ADepth - 1].
// The last ply is counted from its move list, not made. ABoard is left as it was.
std::uint64_t Perft(TChessBoard& ABoard, TPerftPly* APlies, int ADepth);

// The same with ply records of its own.
std::uint64_t Perft(TChessBoard& ABoard, int ADepth);

// Counts the paths of ADepth plies (0 counts each root move once; above 255 is taken as 255) from the
// position of AFEN on a board of its own. With AVerbose it writes one line per root move and a summary,
// CR LF ended, to AOutput, flushed before it returns. Castlings are written as the king taking its own
// rook when AChess960 is set, as the king's two-square move otherwise, the form a search would write.
std::uint64_t RunPerft(std::string_view AFEN, int ADepth, bool AVerbose, bool AChess960, std::FILE* AOutput = stdout);
