// Search speed, single thread: full-width plus quiescence nodes per second of fixed-depth searches from
// a cleared table, and their geometric mean. Each search runs several times (the nodes are the same
// every time) and the fastest run counts, which keeps a busy machine's noise out.
// Run by hand on a Release build: search_bench [extra depth] [table megabytes] [runs]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board/uChessTables.h"
#include "platform/Stopwatch.h"
#include "search/uChessSearch.h"

namespace {

struct TBenchCase
{
  const char* name;
  const char* fen;
  int depth;
};

constexpr TBenchCase kCases[] = {
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 9},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 7},
    {"rook ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 12},
    {"pawn ending", "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1", 24},
};

} // namespace

int main(int argc, char** argv)
{
  InitChessTables();
  const int extra = argc > 1 ? std::atoi(argv[1]) : 0;
  THashTable table(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 64);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  // Not started: RunJob searches on this thread.
  auto search = std::make_unique<TChessSearch>(nullptr, &table, true);
  double logSum = 0;
  int count = 0;
  for (const TBenchCase& c : kCases)
  {
    std::int64_t best = 0;
    for (int run = 0; run < runs; ++run)
    {
      table.Clear();
      search->History().Clear();
      TSearchJob job;
      job.Board().SetFEN(c.fen);
      job.TimeControl().SetDepth(static_cast<std::uint16_t>(c.depth + extra));
      // The master raises the generation at the end of each search.
      job.SetGeneration(search->Shared().Generation.load());
      const platform::TStopwatch clock;
      search->RunJob(job);
      const std::int64_t us = clock.ElapsedMicroseconds();
      if (run == 0 || us < best)
        best = us;
    }
    const std::uint64_t nodes = search->AllNodes();
    const double nps = best > 0 ? static_cast<double>(nodes) * 1e6 / static_cast<double>(best) : 0;
    std::printf("%-16s depth %2d  nodes %10llu (quiescence %10llu)  %8.1f ms  %9.0f nps  best %s\n", c.name,
                c.depth + extra, static_cast<unsigned long long>(nodes),
                static_cast<unsigned long long>(search->QNodes()), static_cast<double>(best) / 1000.0, nps,
                search->Moves().empty() ? "0000" : search->Moves()[0].MoveStr().c_str());
    if (nps > 0)
    {
      logSum += std::log(nps);
      ++count;
    }
  }
  if (count)
    std::printf("geometric mean %.0f nps\n", std::exp(logSum / count));
  return 0;
}
