#include "platform/Memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/ParallelFor.h"
#include "platform/Processors.h"

namespace platform {

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;
// The least work worth a thread of its own: below it, starting the thread costs about what it saves.
constexpr std::size_t BytesPerWorker = std::size_t{32} << 20;

std::size_t PageSize()
{
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// What the kernel really maps for a table of ABytes: whole pages.
std::size_t MappedBytes(std::size_t ABytes)
{
  const std::size_t page = PageSize();
  return (ABytes + page - 1) / page * page;
}

// Runs AWork over [AMemory, AMemory + ABytes) in parts that start on huge-page boundaries, so no two
// threads ever fault on the same page; on as many of this process's processors as the work is worth.
template <typename TWork>
void SplitAcrossProcessors(void* AMemory, std::size_t ABytes, TWork AWork)
{
  char* const memory = static_cast<char*>(AMemory);
  const std::size_t blocks = (ABytes + HugePageSize - 1) / HugePageSize;
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(1, LogicalProcessorCount())), ABytes / BytesPerWorker);
  ParallelFor(blocks, workers, [&](std::size_t AFirst, std::size_t ALast) {
    const std::size_t begin = AFirst * HugePageSize;
    const std::size_t end = std::min(ALast * HugePageSize, ABytes);
    AWork(memory + begin, end - begin);
  });
}

} // namespace

std::uint64_t TotalPhysicalMemory()
{
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0)
    return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void* AllocateLargeTable(std::size_t ABytes)
{
  if (ABytes == 0 || ABytes > SIZE_MAX - HugePageSize)
    return nullptr;
  const std::size_t bytes = MappedBytes(ABytes);
  const bool huge = bytes >= HugePageSize;
  const std::size_t slack = huge ? HugePageSize : 0;
  // Anonymous memory comes zero-filled from the kernel, so a new table needs no clearing.
  void* mapped = ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    return nullptr;
  char* memory = static_cast<char*>(mapped);
  if (huge)
  {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(mapped);
    char* const aligned = memory + ((HugePageSize - address % HugePageSize) % HugePageSize);
    if (aligned != memory)
      ::munmap(memory, static_cast<std::size_t>(aligned - memory));
    if (aligned + bytes != memory + bytes + slack)
      ::munmap(aligned + bytes, static_cast<std::size_t>(memory + bytes + slack - (aligned + bytes)));
    memory = aligned;
    // Only a hint: without transparent huge pages the table works the same, just slower.
    ::madvise(memory, bytes, MADV_HUGEPAGE);
  }
  const std::size_t page = PageSize();
  SplitAcrossProcessors(memory, bytes, [page](char* APart, std::size_t APartBytes) {
    // A write makes the kernel back the page now; the zero it writes is already there.
    for (std::size_t at = 0; at < APartBytes; at += page)
      static_cast<volatile char*>(APart)[at] = 0;
  });
  return memory;
}

void FreeLargeTable(void* AMemory, std::size_t ABytes)
{
  if (AMemory != nullptr)
    ::munmap(AMemory, MappedBytes(ABytes));
}

void ClearLargeTable(void* AMemory, std::size_t ABytes)
{
  SplitAcrossProcessors(AMemory, ABytes,
                        [](char* APart, std::size_t APartBytes) { std::memset(APart, 0, APartBytes); });
}

} // namespace platform
