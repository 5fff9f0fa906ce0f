/*
 * Feeds the engine broken, extreme and very long input, and checks that it still replies. Sync
 * returning shows that a line did not stall it, and where a search is asked for, a legal
 * "bestmove" must follow. The HashLimit test starts the engine through a shell script that caps
 * its address space.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/book/BookTestFiles.h"
#include "tests/session/SearchSession.h"

namespace {

class Hardening : public SearchSession
{};

} // namespace

TEST_F(Hardening, BadInputThenTheEngineStillAnswers)
{
  const char* inputs[] = {
      "garbage",
      "go\x01\x02 \xff\xfe",
      "setoption",
      "setoption name",
      "setoption name Hash value -1",
      "setoption name Threads value abc",
      "setoption name MultiPV value 99999999999999999999999999",
      "setoption name Move Overhead value",
      "position fen",
      "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
      "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 zz e7e5",
      "position startpos moves",
      "go perft 0",
      "go perft -1",
      "go perft x",
  };
  // One engine takes the whole list, so each input meets what the earlier ones left behind.
  for (const char* input : inputs)
  {
    engine.Send(input);
    EXPECT_NO_THROW(engine.Sync()) << input;
  }
}

TEST_F(Hardening, GoWithBrokenValuesStillSearchesOnce)
{
  const char* gos[] = {"go wtime",
                       "go wtime -1000 btime -1000",
                       "go movetime -1",
                       "go searchmoves zzzz e2e5 depth 2",
                       "go depth 65536 movetime 100",
                       "go nodes 99999999999999999999 movetime 100",

                       "go perft x7 depth 2"};
  // No "stop" is sent, so even "go wtime" with no number has to end by itself.
  for (const char* go : gos)
  {
    engine.Send("position startpos");
    engine.Send(go);
    auto r = ReadBestMove(engine, EngineProcess::Ms{60000});
    EXPECT_TRUE(LegalIn("position startpos", r.BestMove, r.Ponder)) << go;
    EXPECT_EQ(BestMovesBefore(engine), 0) << go;
  }
}

TEST_F(Hardening, PerftDepthIsAtLeastOne)
{
  for (const char* go : {"go perft 0", "go perft -1", "go perft -99999999999"})
  {
    engine.Send("position startpos");
    engine.Send(go);
    // No "isready" has been sent yet, so this gathers for up to 100 ms. The rest comes with the
    // second read, and the two are searched as one.
    auto lines = engine.ReadUntil("readyok", EngineProcess::Ms{100});
    engine.Send("isready");
    auto more = engine.ReadUntil("readyok", EngineProcess::Ms{60000});
    lines.insert(lines.end(), more.begin(), more.end());
    bool found = false;
    // 20 is the count for depth 1 from the start position: 16 pawn moves and 4 knight moves.
    for (auto& l : lines)
      found |= l.rfind("Nodes: 20, ", 0) == 0;
    EXPECT_TRUE(found) << go;
  }
}

TEST_F(Hardening, LongGameThenSearch)
{
  // Repetitions do not stop "position": 2,000 plies of knights going back and forth.
  std::string position = "position startpos moves";
  // Four plies a round bring the start position back; Go replays them on its own board as well.
  for (int i = 0; i < 500; ++i)
    position += " g1f3 g8f6 f3g1 f6g8";
  Go(position, "go depth 3");
  EXPECT_EQ(BestMovesBefore(engine), 0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Left out under the sanitizers, which reserve far more address space than the limit set here.
TEST(HashLimit, SizeThatCannotBeHadKeepsTheOldTable)
{
  // The engine under an address-space limit far below half of the memory: the largest Hash fails to
  // allocate, and the table in use stays.
  TTempFolder folder;
  const std::string script = folder.File("limited.sh");
  {
    std::ofstream out(script);
    // ulimit counts in units of 1,024 bytes. exec puts the engine in the shell's place, so it
    // keeps the limit and is the process that the test talks to.
    out << "#!/bin/sh\nulimit -v 1500000\nexec '" << QUILL_ENGINE_PATH << "'\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  EngineProcess engine({}, script);
  engine.ReadLine();
  engine.Send("setoption name Hash value 64");
  EXPECT_EQ(engine.Sync(), std::vector<std::string>{"info string Hash Table set to 48 MB"});
  engine.Send("setoption name Hash value 99999999999");
  EXPECT_EQ(engine.Sync(), std::vector<std::string>{"info string Hash Table set to 48 MB"});
  engine.Send("position startpos");
  engine.Send("go depth 3");
  auto r = ReadBestMove(engine);
  EXPECT_TRUE(LegalIn("position startpos", r.BestMove, r.Ponder));
}
#endif
