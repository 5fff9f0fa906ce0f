/*
 * Runs real searches in an engine process and judges the answers on a board of the test's own. Go
 * sends a position and a go line and reads up to "bestmove"; BestMovesBefore then sends "isready"
 * and counts the answers that came before "readyok", which shows an early or a second one. For
 * mates, MatesWithin tries the moves by brute force and hands the caller's board back as it got
 * it. MateOracle checks that brute force without an engine.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "board/uChessMoveList.h"
#include "tests/session/SearchSession.h"

namespace {

// Whether the side to move mates in at most AMoves moves whatever the other side does.
bool MatesWithin(TChessBoard& ABoard, int AMoves)
{
  TMoveList moves;
  ABoard.GenerateMoves(moves);
  for (int i = 0; i < moves.Count; ++i)
  {
    TUnmakeMove undo;
    ABoard.MakeMove(moves.Move[i], undo);
    bool forced = ABoard.IsCheckmate();
    if (!forced && AMoves > 1)
    {
      TMoveList replies;
      ABoard.GenerateMoves(replies);
      // No replies here means stalemate, since checkmate was ruled out above, so it does not count
      // as forced. Otherwise the loop stops at the first reply that escapes.
      forced = replies.Count > 0;
      for (int j = 0; forced && j < replies.Count; ++j)
      {
        TUnmakeMove undoReply;
        ABoard.MakeMove(replies.Move[j], undoReply);
        forced = MatesWithin(ABoard, AMoves - 1);
        ABoard.UnMakeMove(undoReply);
      }
    }
    // Undone before the return below, because the caller goes on with the same board.
    ABoard.UnMakeMove(undo);
    if (forced)
      return true;
  }
  return false;
}

// Whether AMove starts a mate in AMoves moves, and the side to move has no quicker one.
bool StartsMateIn(const std::string& AFEN, const std::string& AMove, int AMoves)
{
  TChessBoard board(true);
  board.SetFEN(AFEN);
  // A quicker mate makes the claim false whatever AMove is: for AMoves 3 this looks for a mate
  // within 2, which covers mate in 1 too.
  if (AMoves > 1 && MatesWithin(board, AMoves - 1))
    return false;
  const std::uint16_t m = board.GetMove(AMove);
  if (!board.IsMoveLegal(m))
    return false;
  TUnmakeMove undo;
  board.MakeMove(m, undo);
  if (board.IsCheckmate())
    return AMoves == 1;
  TMoveList replies;
  board.GenerateMoves(replies);
  for (int j = 0; j < replies.Count; ++j)
  {
    TUnmakeMove undoReply;
    board.MakeMove(replies.Move[j], undoReply);
    // For AMoves 3, a mate within 2 must be left after each reply; one reply without it refutes
    // the move.
    const bool mates = MatesWithin(board, AMoves - 1);
    board.UnMakeMove(undoReply);
    if (!mates)
      return false;
  }
  // Having no reply and no checkmate is stalemate, so an empty list is a failure and not a proof.
  return replies.Count > 0;
}

bool HasLine(const std::vector<std::string>& ALines, const std::string& APart)
{
  for (auto& l : ALines)
    if (l.find(APart) != std::string::npos)
      return true;
  return false;
}

class GoSearch : public SearchSession
{};

} // namespace

TEST_F(GoSearch, EachLimitEndsWithOneLegalBestMove)
{
  const char* positions[] = {
      "position startpos",
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  // The last clock is negative and must still give a move. No "stop" is sent, so each of these has
  // to end by itself.
  const char* gos[] = {"go depth 4",
                       "go nodes 20000",
                       "go movetime 200",
                       "go wtime 2000 btime 2000 winc 20 binc 20",
                       "go wtime 3000 btime 3000 movestogo 5",
                       "go wtime -1000 btime -1000"};
  for (const char* position : positions)
    for (const char* go : gos)
    {
      Go(position, go);
      // Go has already taken the first "bestmove", so a second one would be counted here.
      EXPECT_EQ(BestMovesBefore(engine), 0) << position << " / " << go << ": one bestmove per go";
    }
}

TEST_F(GoSearch, ClockSearchMovesWithinItsBudget)
{
  // Generous: a clock of 2 seconds must not be overrun by several times.
  const auto start = std::chrono::steady_clock::now();
  Go("position startpos moves d2d4 d7d5", "go wtime 2000 btime 2000", EngineProcess::Ms{8000});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST_F(GoSearch, InfiniteAndPonderWaitForTheController)
{
  engine.Send("position startpos");
  engine.Send("go infinite");
  // An answer that came too early would be read and counted here, not left for ReadBestMove below.
  EXPECT_EQ(BestMovesBefore(engine), 0) << "an infinite search waits for stop";
  engine.Send("stop");
  auto r = ReadBestMove(engine);
  EXPECT_TRUE(LegalIn("position startpos", r.BestMove, r.Ponder));

  engine.Send("position startpos moves e2e4");
  engine.Send("go ponder wtime 1000 btime 1000");
  EXPECT_EQ(BestMovesBefore(engine), 0) << "a pondering search waits for ponderhit";
  // From here the clock of the go line counts, so the search must end without "stop".
  engine.Send("ponderhit");
  r = ReadBestMove(engine, EngineProcess::Ms{20000});
  EXPECT_TRUE(LegalIn("position startpos moves e2e4", r.BestMove, r.Ponder));
  EXPECT_EQ(BestMovesBefore(engine), 0);
}

TEST_F(GoSearch, InfiniteSearchThatFinishesEarlyStillWaits)
{
  // Mate in one is found at once; the search still waits for "stop" before it answers.
  engine.Send("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  engine.Send("go infinite");
  EXPECT_EQ(BestMovesBefore(engine), 0);
  engine.Send("stop");
  EXPECT_EQ(ReadBestMove(engine).BestMove, "d1d8");
}

TEST_F(GoSearch, PerftThenIsReady)
{
  engine.Write("position startpos\ngo perft 3\nisready\n");
  auto lines = engine.ReadUntil("readyok", EngineProcess::Ms{60000});
  ASSERT_EQ(lines.size(), 23u);
  int rootLines = 0;
  for (int i = 0; i < 20; ++i)
    rootLines += lines[i].size() > 5 && lines[i][4] == ':';
  EXPECT_EQ(rootLines, 20);
  EXPECT_EQ(lines[21].substr(0, 14), "Nodes: 8,902, ");
  EXPECT_FALSE(HasLine(lines, "bestmove"));
}

TEST_F(GoSearch, BareGoAfterPerftSearches)
{
  engine.Send("position startpos");
  engine.Send("go perft 1");
  // Nothing has asked for "readyok" yet, so this waits out its 100 ms; Sync takes what comes
  // later.
  engine.ReadUntil("readyok", EngineProcess::Ms{100}); // the perft lines, read or not
  engine.Sync();
  engine.Send("go");
  EXPECT_EQ(BestMovesBefore(engine), 0);
  engine.Send("stop");
  auto r = ReadBestMove(engine);
  EXPECT_TRUE(LegalIn("position startpos", r.BestMove, r.Ponder));
}

TEST_F(GoSearch, SearchMovesLimitTheRootMoves)
{
  for (int i = 0; i < 3; ++i)
  {
    auto r = Go("position startpos", "go depth 3 searchmoves a2a3 h2h4");
    EXPECT_TRUE(r.BestMove == "a2a3" || r.BestMove == "h2h4") << r.BestMove;
  }
  // The words after searchmoves are read as parameters too.
  auto r = Go("position startpos", "go searchmoves g1f3 depth 3");
  // One allowed move makes the answer certain, and getting it without "stop" shows that "depth 3"
  // was read as a limit.
  EXPECT_EQ(r.BestMove, "g1f3");
}

TEST_F(GoSearch, MateInTwoAndThree)
{
  struct Case
  {
    const char* fen;
    int moves;
  };
  const Case cases[] = {
      {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 2},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
      {"7k/8/8/5K2/8/8/8/6R1 w - - 0 1", 3},
  };
  // Mate in 2 takes 3 plies and mate in 3 takes 5, so depths 5 and 7 leave two plies to spare.
  for (const Case& c : cases)
    for (const std::string& go : {"go mate " + std::to_string(c.moves), "go depth " + std::to_string(2 * c.moves + 1)})
    {
      const std::string position = std::string("position fen ") + c.fen;
      auto r = Go(position, go);
      EXPECT_TRUE(StartsMateIn(c.fen, r.BestMove, c.moves)) << c.fen << " / " << go << ": " << r.BestMove;
      EXPECT_TRUE(HasLine(r.Lines, "score mate " + std::to_string(c.moves))) << c.fen << " / " << go;
      EXPECT_EQ(BestMovesBefore(engine), 0);
    }
}

// Clients take everything after "pv" as moves: every line with a variation ends with it, and the lines of
// the best entry carry the time and the node total in front of it.
TEST_F(GoSearch, PrincipalVariationEndsEveryLine)
{
  const std::string position = "position startpos moves e2e4 e7e5 g1f3";
  for (const char* multiPV : {"1", "3"})
  {
    engine.Send(std::string("setoption name MultiPV value ") + multiPV);
    auto r = Go(position, "go depth 6");
    int timed = 0;
    std::string final;
    for (const std::string& line : r.Lines)
    {
      const auto w = Split(line);
      const auto pv = std::find(w.begin(), w.end(), "pv");
      if (pv == w.end())
        continue;
      // Grows by one move per step, so each move of the variation is judged in the position after
      // those before it.
      std::string moves = position;
      for (auto m = pv + 1; m != w.end(); ++m)
      {
        EXPECT_TRUE(LegalIn(moves, *m)) << line;
        moves += " " + *m;
      }
      EXPECT_NE(pv + 1, w.end()) << line;
      const auto time = std::find(w.begin(), pv, "time");
      if (time == pv)
        continue;
      ++timed;
      final = line;
      // "... time T nodes N [multipv 1] pv ..."
      ASSERT_LT(time + 3, pv) << line;
      EXPECT_EQ(time[2], "nodes") << line;
      EXPECT_GE(std::stoll(time[1]), 0) << line;
      EXPECT_GT(std::stoll(time[3]), 0) << line;
      // With one line, "pv" is the fourth word after "time"; with three, "multipv 1" stands
      // between.
      EXPECT_EQ(time + 4 == pv, std::string(multiPV) == "1") << line;
    }
    EXPECT_GT(timed, 0) << "MultiPV " << multiPV;
    // The last line is "bestmove", so the one before it is at size - 2.
    EXPECT_EQ(final, r.Lines[r.Lines.size() - 2]) << "the final line is timed";
  }
}

TEST(MateOracle, PositionsNeedExactlyTheirMoves)
{
  // The oracle itself, on the test positions: no quicker mate, and a known first move works.
  EXPECT_TRUE(StartsMateIn("7k/8/5K2/8/8/8/8/6R1 w - - 0 1", "f6f7", 2));
  EXPECT_TRUE(StartsMateIn("r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "d5f6", 2));
  EXPECT_TRUE(StartsMateIn("7k/8/8/5K2/8/8/8/6R1 w - - 0 1", "f5g6", 3));
  EXPECT_FALSE(StartsMateIn("7k/8/8/5K2/8/8/8/6R1 w - - 0 1", "f5f6", 3));
  EXPECT_FALSE(StartsMateIn("k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", "c6c7", 2)) << "Qb7 mates at once";
  // The king on h8 takes the rook, and a lone king cannot mate.
  EXPECT_FALSE(StartsMateIn("7k/8/5K2/8/8/8/8/6R1 w - - 0 1", "g1g8", 2));
}
