/*
 * Checks line output and raw input on file descriptors, mostly over pipes of which the test holds
 * both ends. ReadAll collects what was written until end of input, which a pipe reports only after
 * its write end is closed, so tests call CloseWrite before they read to the end or join a reader
 * thread. Signals sent to the reading thread exercise interrupted reads, and the standard handles
 * are replaced only in a child process.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/Sleep.h"

using namespace platform;

namespace {

// Owns both ends of a pipe. -1 marks an end that is closed or was never opened, so a test may
// close one early and the destructor will not close it again, which could otherwise hit an
// unrelated descriptor that reused the number.
struct TPipe
{
  int ReadEnd = -1;
  int WriteEnd = -1;
  TPipe()
  {
    int ends[2];
    if (::pipe(ends) == 0)
    {
      ReadEnd = ends[0];
      WriteEnd = ends[1];
    }
  }
  ~TPipe()
  {
    CloseRead();
    CloseWrite();
  }
  void CloseRead()
  {
    if (ReadEnd >= 0)
      ::close(ReadEnd);
    ReadEnd = -1;
  }
  void CloseWrite()
  {
    if (WriteEnd >= 0)
      ::close(WriteEnd);
    WriteEnd = -1;
  }
};

// Ends on end of input and on an error alike, and blocks as long as a write end stays open.
std::string ReadAll(int fd)
{
  std::string text;
  char buf[4096];
  for (;;)
  {
    const std::ptrdiff_t n = ReadFd(fd, buf, sizeof buf);
    if (n <= 0)
      return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// A real handler is needed: an ignored signal does not interrupt a blocked call, and the default
// action of SIGUSR1 ends the process.
void NoOpHandler(int)
{}

// Installs a SIGUSR1 handler without SA_RESTART, so a blocked call sees EINTR.
void InstallInterruptingHandler()
{
  struct sigaction action
  {};
  action.sa_handler = NoOpHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGUSR1, &action, nullptr);
}

} // namespace

TEST(Console, LineGoesOutWithOneLineFeed)
{
  TPipe pipe;
  ASSERT_TRUE(WriteLineFd(pipe.WriteEnd, "readyok"));
  ASSERT_TRUE(WriteLineFd(pipe.WriteEnd, ""));
  pipe.CloseWrite();
  EXPECT_EQ(ReadAll(pipe.ReadEnd), "readyok\n\n");
}

TEST(Console, LongLineSurvivesPartialWrites)
{
  // Far beyond a pipe's buffer, so the kernel takes it in pieces.
  std::string line(300000, 'x');
  // Varies every seventh character, for example 'h' at 7 and 'c' at 28, so that a lost or swapped
  // piece shows up in the comparison.
  for (std::size_t i = 0; i < line.size(); i += 7)
    line[i] = static_cast<char>('a' + i % 26);
  TPipe pipe;
  std::string received;
  // The reader must run during the write; with nobody draining the pipe, the writer would block
  // for good once it is full.
  std::thread reader([&] { received = ReadAll(pipe.ReadEnd); });
  EXPECT_TRUE(WriteLineFd(pipe.WriteEnd, line));
  pipe.CloseWrite();
  reader.join();
  EXPECT_EQ(received, line + "\n");
}

TEST(Console, LinesFromTwoThreadsNeverMix)
{
  TPipe pipe;
  std::string received;
  std::thread reader([&] { received = ReadAll(pipe.ReadEnd); });
  // A line has at most 210 bytes, which a pipe accepts as one unit if written in one call. Text
  // and line feed sent separately could be split by the other thread.
  auto writer = [&](char letter) {
    for (int i = 0; i < 2000; ++i)
      WriteLineFd(pipe.WriteEnd, "info " + std::string(200, letter) + " " + std::to_string(i));
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  pipe.CloseWrite();
  reader.join();

  std::set<std::string> expected;
  for (char letter : {'a', 'b'})
    for (int i = 0; i < 2000; ++i)
      expected.insert("info " + std::string(200, letter) + " " + std::to_string(i));
  // Sets, because the order in which the two threads' lines arrive is not fixed.
  std::set<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
    lines.insert(received.substr(start, end - start));
  // Holds only if the last byte received was a line feed, so no partial line is left over.
  EXPECT_EQ(start, received.size());
  EXPECT_EQ(lines, expected);
}

TEST(Console, WriteToClosedPipeFailsInsteadOfKilling)
{
  // Writing to a pipe without a reader raises SIGPIPE, whose default action would end the test
  // program before the write could return false.
  IgnoreSigpipe();
  TPipe pipe;
  pipe.CloseRead();
  EXPECT_FALSE(WriteLineFd(pipe.WriteEnd, "bestmove e2e4"));
}

TEST(Console, ReadReportsDataEndAndError)
{
  TPipe pipe;
  ASSERT_EQ(::write(pipe.WriteEnd, "uci\nisready\n", 12), 12);
  char buf[4096];
  EXPECT_EQ(ReadFd(pipe.ReadEnd, buf, sizeof buf), 12);
  EXPECT_EQ(std::string(buf, 12), "uci\nisready\n");
  ASSERT_EQ(::write(pipe.WriteEnd, "go", 2), 2);
  // Takes only the 'g'; the 'o' stays in the pipe and must still be delivered after the write end
  // closes, before the 0 that reports the end.
  EXPECT_EQ(ReadFd(pipe.ReadEnd, buf, 1), 1);
  pipe.CloseWrite();
  EXPECT_EQ(ReadFd(pipe.ReadEnd, buf, sizeof buf), 1);
  EXPECT_EQ(ReadFd(pipe.ReadEnd, buf, sizeof buf), 0);
  EXPECT_EQ(ReadFd(-1, buf, sizeof buf), -1);
}

TEST(Console, ReadRetriesWhenInterrupted)
{
  InstallInterruptingHandler();
  TPipe pipe;
  // The signals must hit the thread that blocks in the read; one sent to the whole process could
  // be handled by another thread.
  const pthread_t readerThread = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    for (int i = 0; i < 20; ++i)
    {
      ::pthread_kill(readerThread, SIGUSR1);
      SleepMicroseconds(1000);
    }
    ::write(pipe.WriteEnd, "stop\n", 5);
    // Keep interrupting until the read has come back, whatever it returned.
    while (!done.load())
    {
      ::pthread_kill(readerThread, SIGUSR1);
      SleepMicroseconds(1000);
    }
  });
  char buf[64];
  const std::ptrdiff_t n = ReadFd(pipe.ReadEnd, buf, sizeof buf);
  // Must come before the join, as the interrupter loops until it sees the flag.
  done.store(true);
  interrupter.join();
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::string(buf, 5), "stop\n");
}

// The fd 0/1/2 entry points, on pipes put in their place in a child process.
TEST(ConsoleDeathTest, StandardHandles)
{
  // The child reports through its exit code, since its own stderr now leads into a pipe. Both
  // output calls append the line feed: "readyok" and "warning" have 7 characters and arrive as 8
  // bytes.
  EXPECT_EXIT(
      {
        TPipe out;
        TPipe in;
        TPipe err;
        ::dup2(out.WriteEnd, STDOUT_FILENO);
        ::dup2(in.ReadEnd, STDIN_FILENO);
        ::dup2(err.WriteEnd, STDERR_FILENO);
        ::write(in.WriteEnd, "isready\n", 8);
        char buf[4096];
        const bool readOk = ReadInput(buf, sizeof buf) == 8 && std::string(buf, 8) == "isready\n";
        const bool writeOk = WriteOutputLine("readyok");
        WriteErrorText("warning");
        const bool outOk = ReadFd(out.ReadEnd, buf, sizeof buf) == 8 && std::string(buf, 8) == "readyok\n";
        const bool errOk = ReadFd(err.ReadEnd, buf, sizeof buf) == 8 && std::string(buf, 8) == "warning\n";
        std::_Exit(readOk && writeOk && outOk && errOk ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
