#include "search/uHighResolutionSleep.h"

#include "platform/Sleep.h"

bool HighResolutionSleep(std::int64_t ANanoseconds)
{
  // The platform sleeps in whole microseconds; anything shorter still yields once.
  const std::int64_t us = ANanoseconds / 1000;
  if (ANanoseconds <= 0)
    return false;
  platform::SleepMicroseconds(us > 0 ? us : 1);
  return true;
}
