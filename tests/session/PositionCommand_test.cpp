/*
 * Checks what a "position" command does to the engine's board, seen through its text output.
 * BoardFEN sends a move that cannot be read, which leaves the board as it is and makes the engine
 * report it in seven lines. A reply not collected beforehand would come in front of those seven
 * and break the count, so the silence of earlier commands is tested along with the FEN.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/EngineProcess.h"

namespace {

// The engine's FEN stops after the half-move clock: there is no full move number.
const std::string StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0";

class PositionCommand : public ::testing::Test
{
protected:
  // Takes the line printed at start, so that later reads hold replies only.
  void SetUp() override { engine.ReadLine(); }

  // The game board's FEN as the diagnostics show it: "position moves x" plays nothing and reports.
  std::string BoardFEN()
  {
    engine.Send("position moves x");
    auto lines = engine.Sync();
    EXPECT_EQ(lines.size(), 7u);
    const std::string prefix = "info string FEN: ";
    // An unexpected shape gives an empty string, which then fails the caller's comparison.
    return lines.size() == 7 && lines[5].rfind(prefix, 0) == 0 ? lines[5].substr(prefix.size()) : "";
  }

  EngineProcess engine;
};

} // namespace

TEST_F(PositionCommand, IllegalMoveGivesTheSevenDiagnosticLines)
{
  // The first e2e4 is played, so the board shown has the pawn on e4; the second finds e2 empty.
  // The codes are ASCII: 101 is e, 50 is 2, 52 is 4.
  engine.Send("position startpos moves e2e4 e2e4");
  EXPECT_EQ(engine.Sync(), (std::vector<std::string>{
                               "info string Last command: position startpos moves e2e4 e2e4",
                               "info string Illegal move in position command: e2e4",
                               "info string Illegal move length: 4",
                               "info string Illegal move index: 0",
                               "info string Move String: #101, #50, #101, #52",
                               "info string FEN: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0",
                               "info string Position is valid: True",
                           }));
}

TEST_F(PositionCommand, MovesArePlayedInOrder)
{
  struct Case
  {
    const char* command;
    const char* fen;
  };
  // f7f5 lands beside the pawn on e5, so f6 is given as the en passant square; after e7e5 no pawn
  // can take, and it is "-". Pawn moves set the clock to 0, and castling takes it from 7 to 8.
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0"},
      {"POSITION STARTPOS MOVES E2E4 D7D5 E4E5 F7F5", "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0"},
      {"position startpos moves", StartFEN.c_str()},
      {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 3 40 moves b7b8Q", "1Q2k3/8/8/8/8/8/8/4K3 b - - 0"},
      {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 3 40 moves b7b8n", "1N2k3/8/8/8/8/8/8/4K3 b - - 0"},
      {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 7 40", "4k3/8/8/8/8/8/8/4K2R w K - 7"},
      {"position fen 4k3/8/8/8/8/8/8/4K2R w K - 7 40 moves e1g1", "4k3/8/8/8/8/8/8/5RK1 b - - 8"},
  };
  for (auto& c : cases)
  {
    engine.Send(c.command);
    EXPECT_EQ(BoardFEN(), c.fen) << c.command;
  }
}

TEST_F(PositionCommand, BadMoveWordsReadAsNoMove)
{
  for (const char* word : {"e2e9", "e2e4x", "e7e8", "i2i4", "e2", "e2e4q5", "e2d3", "0000"})
  {
    engine.Send(std::string("position startpos moves ") + word);
    auto lines = engine.Sync();
    ASSERT_EQ(lines.size(), 7u) << word;
    EXPECT_EQ(lines[1], std::string("info string Illegal move in position command: ") + word);
    EXPECT_EQ(lines[3], "info string Illegal move index: 0") << word;
    EXPECT_EQ(lines[5], "info string FEN: " + StartFEN) << word;
  }
}

TEST_F(PositionCommand, RefusedFenKeepsTheBoardAndPlaysNoMoves)
{
  engine.Send("position startpos moves e2e4");
  for (const char* fen : {"8/8/8/8/8/8/8/8 w - - 0 1", "4k3/8/8/8/8/8/8/8 w - - 0 1", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
                          "4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1"})
  {
    // Black is to move on the kept board, so e7e5 would be legal and would show in the FEN if it
    // were played.
    engine.Send(std::string("position fen ") + fen + " moves e7e5");
    EXPECT_EQ(engine.Sync(), std::vector<std::string>{std::string("info string Invalid FEN: ") + fen});
    EXPECT_EQ(BoardFEN(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0") << fen;
  }
}

TEST_F(PositionCommand, NoPositionWordKeepsTheBoard)
{
  engine.Send("position startpos moves g1f3");
  engine.Send("position");
  engine.Send("position nonsense");
  EXPECT_EQ(BoardFEN(), "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1");
}

TEST_F(PositionCommand, ThousandsOfPliesThenTheEngineStillAnswers)
{
  std::string command = "position startpos moves";
  for (int i = 0; i < 500; ++i)
    command += " g1f3 g8f6 f3g1 f6g8";
  engine.Send(command);
  EXPECT_EQ(engine.Sync(), std::vector<std::string>{});
  // The clock stops at 255: wrapping at 256 would give 208 after 2,000 plies.
  EXPECT_EQ(BoardFEN(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 255");
}
