#pragma once

#include <cstdint>

// Waits about ANanoseconds on the monotonic clock (not at all for values below 1); true after a wait.
bool HighResolutionSleep(std::int64_t ANanoseconds);
