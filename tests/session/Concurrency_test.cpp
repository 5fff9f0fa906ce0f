/*
 * Sends a go together with the command that follows it, often in one write, so that stop,
 * ponderhit, a setting or a new position can arrive while a four-thread search is starting or
 * running. The tests then count the bestmove lines and check each move against the position its go
 * was given for. A missing answer shows up as a timeout, and a surplus one is caught by
 * BestMovesBefore.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/SearchSession.h"

namespace {

class Concurrency : public SearchSession
{
protected:
  void SetUp() override
  {
    SearchSession::SetUp();
    engine.Send("setoption name Threads value 4");
    engine.Sync();
  }

  // Every "go" so far gave exactly one "bestmove", each legal in APosition.
  void ExpectBestMoves(int AGoes, const std::string& APosition)
  {
    int seen = 0;
    while (seen < AGoes)
    {
      auto line = engine.ReadLine(EngineProcess::Ms{60000});
      // A failed ASSERT returns from this helper only; the calling test carries on.
      ASSERT_TRUE(line) << "only " << seen << " of " << AGoes << " bestmove lines";
      if (line->rfind("bestmove", 0) == 0)
      {
        ++seen;
        auto w = Split(*line);
        ASSERT_GE(w.size(), 2u) << *line;
        // The words are "bestmove", the move, "ponder" and the expected reply, so the fourth
        // exists only when a ponder move was given.
        EXPECT_TRUE(LegalIn(APosition, w[1], w.size() > 3 ? w[3] : "")) << *line;
      }
    }
    EXPECT_EQ(seen, AGoes);
    EXPECT_EQ(BestMovesBefore(engine), 0) << "no extra bestmove";
  }
};

} // namespace

TEST_F(Concurrency, InfiniteAndStopAtOnce)
{
  // All twenty searches are queued before the first answer is read.
  for (int i = 0; i < 20; ++i)
    engine.Write("position startpos\ngo infinite\nstop\n");
  ExpectBestMoves(20, "position startpos");
}

TEST_F(Concurrency, PonderAndPonderhitAtOnce)
{
  for (int i = 0; i < 10; ++i)
  {
    engine.Write("position startpos moves e2e4\ngo ponder movetime 50\nponderhit\n");
    auto r = ReadBestMove(engine, EngineProcess::Ms{30000});
    ASSERT_FALSE(r.BestMove.empty()) << "a ponderhit sent with the go was lost";
    EXPECT_TRUE(LegalIn("position startpos moves e2e4", r.BestMove, r.Ponder));
  }
  EXPECT_EQ(BestMovesBefore(engine), 0);
}

TEST_F(Concurrency, SettingsRightAfterGo)
{
  // Ordered so that the thread count drops to 2 and is back at 4 for the remaining settings.
  for (const char* after : {"setoption name Threads value 2", "setoption name Threads value 4",
                            "setoption name Hash value 8", "ucinewgame", "setoption name Hash Buckets value 4"})
  {
    engine.Write(std::string("position startpos\ngo nodes 1000\n") + after + "\n");
    ExpectBestMoves(1, "position startpos");
  }
}

TEST_F(Concurrency, StopAndAChess960PositionInOneWrite)
{
  const std::string fens[] = {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
                              "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
                              "r1bqkbnr/pppppppp/2n5/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 2 2"};
  for (int i = 0; i < 15; ++i)
  {
    const std::string& fen = fens[i % 3];
    const std::string& next = fens[(i + 1) % 3];
    // The next position follows the stop directly, yet the answer must be legal in the old one.
    // With i = 2 the search runs on the ordinary setup and the next position is Chess960 again.
    engine.Write("position fen " + fen + "\ngo infinite\nstop\nposition fen " + next + "\n");
    ExpectBestMoves(1, "position fen " + fen);
  }
}

TEST_F(Concurrency, GoTwiceWithoutStop)
{
  for (int i = 0; i < 5; ++i)
    engine.Write("position startpos\ngo infinite\ngo depth 3\n");
  // Five rounds of two searches make ten answers: the infinite one must also give its own when the
  // second go replaces it.
  ExpectBestMoves(10, "position startpos");
}

TEST_F(Concurrency, QuitDuringInfiniteStillAnswers)
{
  engine.Write("position startpos\ngo infinite\n");
  // Waits until the engine has taken the go, so the input closes on a search already asked for.
  engine.Sync();
  engine.CloseInput();
  auto r = ReadBestMove(engine);
  EXPECT_TRUE(LegalIn("position startpos", r.BestMove, r.Ponder));
  EXPECT_EQ(engine.WaitExit(EngineProcess::Ms{30000}), 0);
}
