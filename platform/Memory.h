#pragma once

#include <cstdint>

namespace platform {

// Installed physical memory in bytes; 0 if the system does not tell.
std::uint64_t TotalPhysicalMemory();

} // namespace platform
