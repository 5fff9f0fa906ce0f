/*
 * Plays a short game against the engine through Polyglot, which turns xboard commands into UCI.
 * The test writes a settings file and a start script, goes through the xboard handshake, then
 * sends moves and waits for replies. The moves of both sides are made on a board of the test's
 * own, which supplies the moves to send and judges the replies, so it must keep in step with the
 * game.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/uChessMoveList.h"
#include "tests/book/BookTestFiles.h"
#include "tests/session/SearchSession.h"

namespace {

std::string PolyglotPath()
{
  for (const char* path : {"/usr/games/polyglot", "/usr/bin/polyglot", "/usr/local/bin/polyglot"})
    if (std::filesystem::exists(path))
      return path;
  return "";
}

bool IsProtocolError(const std::string& ALine)
{
  // The search minds the case, hence both spellings.
  for (const char* bad : {"Illegal", "illegal", "Error", "error", "tellusererror"})
    if (ALine.find(bad) != std::string::npos)
      return true;
  return false;
}

} // namespace

// Polyglot speaks xboard to the test and UCI to the engine: an established controller's view of the engine.
TEST(RealController, PolyglotPlaysAShortGame)
{
  const std::string polyglot = PolyglotPath();
  if (polyglot.empty())
    GTEST_SKIP() << "polyglot is not installed";
  TTempFolder folder;
  {
    std::ofstream ini(folder.File("quill.ini"));
    // With the book off, the moves have to come from the engine.
    ini << "[PolyGlot]\nEngineCommand = " << QUILL_ENGINE_PATH << "\nEngineDir = " << folder.Path()
        << "\nBook = false\nLog = false\n[Engine]\nHash = 16\nThreads = 2\n";
    std::ofstream script(folder.File("controller.sh"));
    script << "#!/bin/sh\ncd '" << folder.Path() << "'\nexec '" << polyglot << "' '" << folder.File("quill.ini")
           << "'\n";
  }
  // The block above has closed the streams, since a script still open for writing may not be run.
  std::filesystem::permissions(folder.File("controller.sh"), std::filesystem::perms::owner_all);
  EngineProcess controller({}, folder.File("controller.sh"));

  controller.Send("xboard");
  controller.Send("protover 2");
  auto lines = controller.ReadUntil("feature done=1", EngineProcess::Ms{30000});
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), "feature done=1");
  for (auto& l : lines)
    EXPECT_FALSE(IsProtocolError(l)) << l;
  controller.Send("new");
  // One second for each move, so 30 seconds per line below is ample.
  controller.Send("st 1");

  TChessBoard board(true);
  // Each round is our move and the reply, so six rounds make 12 plies.
  for (int ply = 0; ply < 6; ++ply)
  {
    // Our move: the first legal one, so the game is the same every run.
    TMoveList moves;
    board.GenerateMoves(moves);
    ASSERT_GT(moves.Count, 0);
    const std::string ours(MoveText(moves.Move[0], false));
    board.MakeGameMove(moves.Move[0]);
    controller.Send("usermove " + ours);

    std::string reply;
    // Lines that are not a move are checked for errors and passed over.
    while (reply.empty())
    {
      auto line = controller.ReadLine(EngineProcess::Ms{30000});
      ASSERT_TRUE(line) << "no move from the engine after " << ours;
      EXPECT_FALSE(IsProtocolError(*line)) << *line;
      if (line->rfind("move ", 0) == 0)
        reply = line->substr(5);
    }
    const std::uint16_t m = board.GetMove(reply);
    ASSERT_TRUE(board.IsMoveLegal(m)) << reply << " in " << board.GetFEN();
    board.MakeGameMove(m);
  }
  controller.Send("quit");
  EXPECT_TRUE(controller.WaitExit(EngineProcess::Ms{30000}).has_value());
}
