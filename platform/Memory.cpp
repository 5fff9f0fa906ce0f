#include "platform/Memory.h"

#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;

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
  void* memory = ::operator new[](ABytes, std::align_val_t{HugePageSize}, std::nothrow);
  // Only a hint: without transparent huge pages the table works the same, just slower.
  if (memory != nullptr && ABytes >= HugePageSize)
    ::madvise(memory, ABytes, MADV_HUGEPAGE);
  return memory;
}

void FreeLargeTable(void* AMemory)
{
  ::operator delete[](AMemory, std::align_val_t{HugePageSize});
}

} // namespace platform
