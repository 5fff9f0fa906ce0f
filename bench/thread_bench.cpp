// Hand-run: search speed with 1, 2, 4 and 8 threads. Each position is searched for a fixed time from a
// cleared table; the nodes per second come from the engine's last statistics line.
// Usage: thread_bench ENGINE [milliseconds per search] [hash megabytes]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace {

struct TBenchPosition
{
  const char* name;
  const char* fen;
};

constexpr TBenchPosition kPositions[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
    {"middlegame", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
    {"rook ending", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
    {"pawn ending", "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - - 0 1"},
};

// The nps figure of the last "info time ... nps N" line before "bestmove", 0 when none came.
double SearchNps(platform::TChildProcess& AEngine, const char* AFEN, int AMilliseconds)
{
  AEngine.Send("ucinewgame");
  AEngine.Send(std::string("position fen ") + AFEN);
  AEngine.Send("go movetime " + std::to_string(AMilliseconds));
  double nps = 0;
  while (auto line = AEngine.ReadLine(platform::TChildProcess::Ms(AMilliseconds + 10000)))
  {
    if (line->rfind("bestmove", 0) == 0)
      break;
    const auto at = line->find(" nps ");
    if (line->rfind("info time ", 0) == 0 && at != std::string::npos)
      nps = std::atof(line->c_str() + at + 5);
  }
  return nps;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
  {
    std::fprintf(stderr, "usage: %s ENGINE [milliseconds] [hash megabytes]\n", argv[0]);
    return 2;
  }
  const int ms = argc > 2 ? std::max(100, std::atoi(argv[2])) : 3000;
  const int hash = argc > 3 ? std::max(2, std::atoi(argv[3])) : 256;
  platform::TChildProcess engine({}, argv[1]);
  engine.ReadLine();
  engine.Send("setoption name Hash value " + std::to_string(hash));
  double single = 0;
  for (int threads : {1, 2, 4, 8})
  {
    engine.Send("setoption name Threads value " + std::to_string(threads));
    engine.Sync();
    double logSum = 0;
    for (const TBenchPosition& p : kPositions)
    {
      const double nps = SearchNps(engine, p.fen, ms);
      std::printf("threads %d  %-12s %8.2f Mnps\n", threads, p.name, nps / 1e6);
      logSum += std::log(std::max(nps, 1.0));
    }
    const double mean = std::exp(logSum / std::size(kPositions));
    if (threads == 1)
      single = mean;
    std::printf("threads %d  geometric mean %.2f Mnps, %.2f x one thread\n\n", threads, mean / 1e6, mean / single);
    std::fflush(stdout);
  }
  return 0;
}
