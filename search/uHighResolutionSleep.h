#pragma once

#include <cstdint>

// Waits about ANanoseconds on the monotonic clock; false, without waiting, for a time below 1.
bool HighResolutionSleep(std::int64_t ANanoseconds);
