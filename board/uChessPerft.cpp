/*
 * Counts move paths by walking the move tree to a fixed depth, making and taking back moves on a
 * single board. RunPerft handles the root ply itself so that it can report a count per root move,
 * and hands the remaining depth to the recursive Perft. Each ply writes to its own record, so a
 * deeper level cannot overwrite the list its caller is still looping over.
 */
#include "board/uChessPerft.h"

#include <string>
#include <vector>

#include "platform/NumberFormat.h"
#include "platform/Stopwatch.h"

std::uint64_t Perft(TChessBoard& ABoard, TPerftPly* APlies, int ADepth)
{
  TMoveList& list = APlies->MoveList;
  ABoard.GenerateMoves(list);
  if (ADepth <= 1)
    return list.Count;
  std::uint64_t total = 0;
  for (int i = 0; i < list.Count; ++i)
  {
    ABoard.MakeMove(list.Move[i], APlies->UnMakeMove);
    total += Perft(ABoard, APlies + 1, ADepth - 1);
    ABoard.UnMakeMove(APlies->UnMakeMove);
  }
  return total;
}

std::uint64_t Perft(TChessBoard& ABoard, int ADepth)
{
  // Even at depth 0 the moves are generated into the first record, so one must exist.
  std::vector<TPerftPly> plies(ADepth < 1 ? 1 : ADepth);
  return Perft(ABoard, plies.data(), ADepth);
}

namespace {

void WriteLine(std::FILE* AOutput, const std::string& ALine)
{
  std::fputs(ALine.c_str(), AOutput);
  std::fputs("\r\n", AOutput);
}

} // namespace

std::uint64_t RunPerft(std::string_view AFEN, int ADepth, bool AVerbose, bool AChess960, std::FILE* AOutput)
{
  const int depth = ADepth < 0 ? 0 : ADepth > 255 ? 255 : ADepth;
  TChessBoard board(true);
  board.SetFEN(AFEN);
  // One record per ply of the whole depth, made before the clock starts.
  std::vector<TPerftPly> plies(depth < 1 ? 1 : depth);
  platform::TStopwatch stopwatch;
  TMoveList& roots = plies[0].MoveList;
  board.GenerateMoves(roots);
  std::uint64_t total = 0;
  for (int i = 0; i < roots.Count; ++i)
  {
    const std::uint16_t move = roots.Move[i];
    board.MakeMove(move, plies[0].UnMakeMove);
    // Record 0 still holds the root list and undo data, so the recursion starts at record 1: depth
    // 3 leaves 2 plies, in records 1 and 2.
    const std::uint64_t n = depth >= 2 ? Perft(board, plies.data() + 1, depth - 1) : 1;
    total += n;
    if (AVerbose)
    {
      const std::int64_t ms = stopwatch.ElapsedMilliseconds();
      // The rate covers the running total, not this move's n; a reading of 0 ms gives 0 instead of
      // a division by zero.
      const double nps = ms > 0 ? static_cast<double>(total) * 1000.0 / static_cast<double>(ms) : 0.0;
      std::string line(MoveText(move, AChess960));
      line += ": ";
      line += platform::FormatNumber(static_cast<double>(n), 0);
      line += " = ";
      line += platform::FormatNumber(nps, 0);
      line += " nps";
      WriteLine(AOutput, line);
    }
    board.UnMakeMove(plies[0].UnMakeMove);
  }
  const std::int64_t ms = stopwatch.ElapsedMilliseconds();
  const double nps = ms > 0 ? static_cast<double>(total) * 1000.0 / static_cast<double>(ms) : 0.0;
  if (AVerbose)
  {
    WriteLine(AOutput, "");
    WriteLine(AOutput, "Nodes: " + platform::FormatNumber(static_cast<double>(total), 0) +
                           ", Time: " + platform::FormatNumber(static_cast<double>(ms), 1) +
                           ", NPS: " + platform::FormatNumber(nps, 0));
    std::fflush(AOutput);
  }
  return total;
}
