/*
 * Lets child processes die through each last-resort path and compares exit code and stderr. The
 * patterns are anchored at both ends, so extra output fails the test too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "platform/LastResort.h"

using namespace platform;

TEST(LastResortDeathTest, OneLineAndExitCodeOneWithoutCleanup)
{
  // The line feed inside the message must come out as a space, and the text of the atexit handler
  // must not appear.
  EXPECT_EXIT(
      {
        std::atexit([] { ::write(STDERR_FILENO, "atexit ran\n", 11); });
        LastResort("EOSError: write failed\non two lines");
      },
      ::testing::ExitedWithCode(1), "^EOSError: write failed on two lines\n$");
}

TEST(LastResortDeathTest, CurrentExceptionAndTerminateHandler)
{
  EXPECT_EXIT(
      {
        try
        {
          throw std::bad_alloc();
        }
        catch (...)
        {
          LastResortForCurrentException("main");
        }
      },
      ::testing::ExitedWithCode(1), "^main: std::bad_alloc: std::bad_alloc\n$");
  // An exception that leaves a thread's function calls std::terminate, which leads to the
  // installed handler.
  EXPECT_EXIT(
      {
        InstallLastResortHandler();
        std::thread([] { throw std::out_of_range("list index"); }).join();
      },
      ::testing::ExitedWithCode(1), "^unhandled exception: std::out_of_range: list index\n$");
  EXPECT_EXIT(
      {
        InstallLastResortHandler();
        std::terminate();
      },
      ::testing::ExitedWithCode(1), "^terminate called without an active exception\n$");
}
