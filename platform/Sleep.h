#pragma once

#include <cstdint>

namespace platform {

// Sleeps at least us microseconds (not at all for us <= 0), resuming after signals.
void SleepMicroseconds(std::int64_t us);

} // namespace platform
