#pragma once

// What the search session tests share: an engine that has answered "uci", reading up to "bestmove",
// and checking the move it names on a board of the test's own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/uChessBoard.h"
#include "tests/board/BoardTestHelpers.h"
#include "tests/session/EngineProcess.h"

struct TSearchResult
{
  std::vector<std::string> Lines; // everything up to and including "bestmove"
  std::string BestMove;           // empty when no "bestmove" came in time
  std::string Ponder;
  int BestMoveLines = 0;
};

// Reads up to the first "bestmove" line.
inline TSearchResult ReadBestMove(EngineProcess& AEngine, EngineProcess::Ms ATimeout = EngineProcess::Ms{60000})
{
  TSearchResult r;
  auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (true)
  {
    auto left = std::chrono::duration_cast<EngineProcess::Ms>(deadline - std::chrono::steady_clock::now());
    auto line = AEngine.ReadLine(left.count() > 0 ? left : EngineProcess::Ms{0});
    if (!line)
      return r;
    r.Lines.push_back(*line);
    if (line->rfind("bestmove", 0) == 0)
    {
      auto w = Split(*line);
      r.BestMove = w.size() > 1 ? w[1] : "";
      if (w.size() > 3 && w[2] == "ponder")
        r.Ponder = w[3];
      r.BestMoveLines = 1;
      return r;
    }
  }
}

// Whether AMove (and APonder, when given) are legal in the position of a "position" command.
inline ::testing::AssertionResult LegalIn(const std::string& APosition, const std::string& AMove,
                                          const std::string& APonder = "")
{
  TChessBoard board(true);
  auto w = Split(APosition);
  std::size_t i = 1;
  if (i < w.size() && w[i] == "fen")
  {
    std::string fen;
    for (++i; i < w.size() && w[i] != "moves"; ++i)
      fen += w[i] + " ";
    if (!board.SetFEN(fen))
      return ::testing::AssertionFailure() << "test FEN refused: " << fen;
  }
  else if (i < w.size() && w[i] == "startpos")
    ++i;
  if (i < w.size() && w[i] == "moves")
    for (++i; i < w.size(); ++i)
    {
      const std::uint16_t m = board.GetMove(w[i]);
      if (!board.IsMoveLegal(m))
        return ::testing::AssertionFailure() << "test game move " << w[i] << " is illegal";
      board.MakeGameMove(m);
    }
  const std::uint16_t best = board.GetMove(AMove);
  if (!board.IsMoveLegal(best))
    return ::testing::AssertionFailure() << "bestmove " << AMove << " is illegal in " << board.GetFEN();
  if (!APonder.empty())
  {
    board.MakeGameMove(best);
    const std::uint16_t reply = board.GetMove(APonder);
    if (!board.IsMoveLegal(reply))
      return ::testing::AssertionFailure() << "ponder move " << APonder << " is illegal in " << board.GetFEN();
  }
  return ::testing::AssertionSuccess();
}

// Sends "isready" and collects every line up to "readyok"; counts the "bestmove" lines among them.
inline int BestMovesBefore(EngineProcess& AEngine, std::vector<std::string>* ALines = nullptr,
                           EngineProcess::Ms ATimeout = EngineProcess::Ms{60000})
{
  AEngine.Send("isready");
  auto lines = AEngine.ReadUntil("readyok", ATimeout);
  int count = 0;
  for (auto& l : lines)
    if (l.rfind("bestmove", 0) == 0)
      ++count;
  if (ALines)
    *ALines = lines;
  return count;
}

class SearchSession : public ::testing::Test
{
protected:
  void SetUp() override
  {
    engine.ReadLine();
    engine.Send("uci");
    auto lines = engine.ReadUntil("uciok", EngineProcess::Ms{60000});
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back(), "uciok");
    engine.Send("setoption name Hash value 16");
    engine.Sync();
  }

  // Sends the position and the go line, reads to "bestmove", and checks that it is legal.
  TSearchResult Go(const std::string& APosition, const std::string& AGo,
                   EngineProcess::Ms ATimeout = EngineProcess::Ms{60000})
  {
    engine.Send(APosition);
    engine.Send(AGo);
    TSearchResult r = ReadBestMove(engine, ATimeout);
    EXPECT_FALSE(r.BestMove.empty()) << AGo << ": no bestmove in time";
    if (!r.BestMove.empty())
    {
      EXPECT_TRUE(LegalIn(APosition, r.BestMove, r.Ponder)) << AGo;
    }
    return r;
  }

  EngineProcess engine{{"LC_ALL=C"}};
};
