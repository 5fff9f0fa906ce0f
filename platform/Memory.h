#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Installed physical memory in bytes; 0 if the system does not tell.
std::uint64_t TotalPhysicalMemory();

// Memory for a large table that is read at random: zero-filled, aligned to the 2 MB page size and
// offered to the kernel for huge pages, which spares most translation misses. Every page is touched
// before it is returned, the work split across the processors, so no later reader or writer waits
// for the kernel. Null when it cannot be had. Freed with the same byte count.
void* AllocateLargeTable(std::size_t ABytes);
void FreeLargeTable(void* AMemory, std::size_t ABytes);

// Zero-fills a table from AllocateLargeTable, split across the processors like its first touch.
void ClearLargeTable(void* AMemory, std::size_t ABytes);

} // namespace platform
