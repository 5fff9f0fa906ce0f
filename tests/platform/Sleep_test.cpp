/*
 * Checks that SleepMicroseconds lasts at least as long as asked, even under signals, and returns
 * for zero and negative times.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <pthread.h>
#include <thread>

#include "platform/Sleep.h"
#include "platform/Stopwatch.h"

using namespace platform;

TEST(Sleep, ShortAndEmptySleepsReturn)
{
  TStopwatch watch;
  SleepMicroseconds(10);
  SleepMicroseconds(0);
  SleepMicroseconds(-5);
  EXPECT_GE(watch.ElapsedMicroseconds(), 10);
}

TEST(Sleep, SignalsDoNotCutItShort)
{
  struct sigaction action
  {};
  // A handler that does nothing still interrupts a blocking sleep, whereas SIGUSR2's default
  // action would end the process.
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR2, &action, nullptr);
  const pthread_t sleeper = ::pthread_self();
  std::thread interrupter([&] {
    // Ten signals at least 2 ms apart, so several should land within the 30 ms sleep.
    for (int i = 0; i < 10; ++i)
    {
      ::pthread_kill(sleeper, SIGUSR2);
      SleepMicroseconds(2000);
    }
  });
  TStopwatch watch;
  SleepMicroseconds(30000);
  const std::int64_t us = watch.ElapsedMicroseconds();
  interrupter.join();
  EXPECT_GE(us, 30000);
}
