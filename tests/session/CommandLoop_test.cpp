/*
 * Drives the engine as a child process and checks how raw input bytes become commands, what comes
 * back, and how the process ends. Each test starts its own engine and takes the banner first,
 * because later reads would otherwise find it in front of the replies. The exit code tells two
 * endings apart: 0 after quit or closed input, 1 when a reply can no longer be written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/EngineProcess.h"

namespace {

const std::string Banner = "Quillmane, a chess engine written in C++";

// Writes each chunk with its own write call, closes the input and returns what followed the banner.
std::vector<std::string> RunChunks(const std::vector<std::string>& chunks, int* exitCode = nullptr)
{
  EngineProcess engine;
  EXPECT_EQ(engine.ReadLine(), Banner);
  for (auto& chunk : chunks)
    engine.Write(chunk);
  // Closing the input lets the engine finish, which in turn ends the read loop below; what is read
  // is then everything it wrote after the banner.
  engine.CloseInput();
  std::vector<std::string> lines;
  while (auto line = engine.ReadLine())
    lines.push_back(*line);
  auto code = engine.WaitExit();
  EXPECT_TRUE(code.has_value()) << "engine did not exit after its input closed";
  // Without an exit the caller's value stays as it was, so the -1 set in Framing fails its check
  // for 0.
  if (exitCode && code)
    *exitCode = *code;
  return lines;
}

struct FramingCase
{
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

} // namespace

TEST(CommandLoop, BannerIsTheFirstLine)
{
  EngineProcess engine;
  EXPECT_EQ(engine.ReadLine(), Banner);
  EXPECT_EQ(engine.Sync(), std::vector<std::string>{});
}

TEST(CommandLoop, Framing)
{
  // Only a line feed ends a command: "isready\risready\n" is one unknown line and gets no reply,
  // while "isr", "eady\r", "\n" joins into one isready. Text still without a line feed when the
  // input closes is not run, and nothing after quit is answered.
  const FramingCase cases[] = {
      {{"isready\r\n"}, {"readyok"}},
      {{"  IsReady \t\r\n"}, {"readyok"}},
      {{"ISREADY\n"}, {"readyok"}},
      {{"isr", "eady\r", "\n"}, {"readyok"}},
      {{"isready\risready\n"}, {}},
      {{"isready now\n"}, {}},
      {{"isready\r"}, {}},
      {{" \t \nisready\n"}, {"readyok"}},
      {{"isready\nisready\n"}, {"readyok", "readyok"}},
      {{"ucinewgame\n"}, {"info string New Game"}},
      {{"UciNewGame\nisready\n"}, {"info string New Game", "readyok"}},
      {{"stop\nponderhit\ncopyfen\ntest\ndebug on\nregister later\nstop now\n"}, {}},
      {{"quit\nisready\n"}, {}},
      {{"quit\n", "isready\n"}, {}},
      {{"isready\nQUIT\nisready\n"}, {"readyok"}},
      {{"isready"}, {}},
  };
  for (auto& c : cases)
  {
    std::string shown;
    for (auto& chunk : c.chunks)
      shown += "[" + chunk + "]";
    int code = -1;
    EXPECT_EQ(RunChunks(c.chunks, &code), c.lines) << shown;
    EXPECT_EQ(code, 0) << shown;
  }
}

TEST(CommandLoop, ReplyBytesAreTheLineAndOneLineFeed)
{
  EngineProcess engine;
  engine.ReadLine();
  engine.Write("isready\r\n");
  engine.CloseInput();
  EXPECT_EQ(engine.ReadRest(), "readyok\n");
  EXPECT_EQ(engine.WaitExit(), 0);
}

TEST(CommandLoop, IdleEngineWritesOnlyTheBannerAndDoesNotSpin)
{
  EngineProcess engine;
  EXPECT_EQ(engine.ReadLine(), Banner);
  long before = engine.CpuTicks();
  // No line within 300 ms gives nullopt; the same wait is the period over which the processor time
  // is measured.
  EXPECT_EQ(engine.ReadLine(EngineProcess::Ms{300}), std::nullopt);
  EXPECT_LE(engine.CpuTicks() - before, 5);
}

TEST(CommandLoop, ClosedInputEndsTheEngineAtOnce)
{
  EngineProcess engine;
  EXPECT_EQ(engine.ReadLine(), Banner);
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(EngineProcess::Ms{1000}), 0);
}

TEST(CommandLoop, OverlongLineIsDroppedUpToItsLineFeed)
{
  EngineProcess engine;
  engine.ReadLine();
  // 3 << 20 is 3,145,728 characters, and the replacement keeps that length. The line's end comes
  // in later writes, so the dropping has to last across reads until the line feed.
  std::string huge(3 << 20, 'x');
  huge.replace(0, 7, "isready");
  engine.Write(huge);
  engine.Write("\r");
  engine.Write("\nisready\n");
  EXPECT_EQ(engine.ReadLine(), "readyok");
  EXPECT_EQ(engine.Sync(), std::vector<std::string>{});
}

TEST(CommandLoop, LongLineUnderTheLimitIsServed)
{
  EngineProcess engine;
  engine.ReadLine();
  engine.Write(std::string(500000, ' ') + "isready\n");
  EXPECT_EQ(engine.ReadLine(), "readyok");
}

TEST(CommandLoop, LostControllerEndsTheEngineWithCodeOne)
{
  EngineProcess engine;
  engine.ReadLine();
  engine.CloseOutput();
  // The engine notices the closed pipe only when it writes, so a command that needs a reply is
  // sent.
  engine.Send("isready");
  EXPECT_EQ(engine.WaitExit(), 1);
  EXPECT_NE(engine.ReadStderr(), "");
}
