// Perft speed, single thread: leaf nodes per second (bulk-counted last ply), median of several runs.
// Run by hand on a Release build: perft_bench [runs]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/uChessPerft.h"
#include "board/uChessTables.h"
#include "platform/Stopwatch.h"

namespace {

struct TBenchCase
{
  const char* name;
  const char* fen;
  int depth;
  // The known leaf count for that depth; any other result is printed as WRONG and makes the
  // program exit with 1.
  std::uint64_t nodes;
};

constexpr TBenchCase kCases[] = {
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"rook endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
};

} // namespace

int main(int argc, char** argv)
{
  // Has to come before the first board, because placing pieces and making moves read shared
  // tables.
  InitChessTables();
  // atoi gives 0 for text that is no number; raising it to 1 keeps rates non-empty, which the
  // median, front and back below depend on.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  int status = 0;
  for (const TBenchCase& c : kCases)
  {
    TChessBoard board(true);
    board.SetFEN(c.fen);
    std::vector<double> rates;
    std::uint64_t nodes = 0;
    for (int r = 0; r < runs; ++r)
    {
      platform::TStopwatch watch;
      nodes = Perft(board, c.depth);
      const double seconds = static_cast<double>(watch.ElapsedMicroseconds()) / 1e6;
      rates.push_back(static_cast<double>(nodes) / seconds);
    }
    std::sort(rates.begin(), rates.end());
    // With an even number of runs this is the upper of the two middle rates: 4 runs give index 2,
    // the third slowest.
    const double median = rates[rates.size() / 2];
    std::printf("%-15s depth %d: %llu nodes%s, median %.1f Mnps (min %.1f, max %.1f, %d runs)\n", c.name, c.depth,
                static_cast<unsigned long long>(nodes), nodes == c.nodes ? "" : " WRONG", median / 1e6,
                rates.front() / 1e6, rates.back() / 1e6, runs);
    if (nodes != c.nodes)
      status = 1;
  }
  return status;
}
