#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Installed physical memory in bytes; 0 if the system does not tell.
std::uint64_t TotalPhysicalMemory();

// Memory for a large table that is read at random: aligned to the 2 MB page size and offered to the
// kernel for huge pages, which spares most translation misses. Null when it cannot be had.
void* AllocateLargeTable(std::size_t ABytes);
void FreeLargeTable(void* AMemory);

} // namespace platform
