#include "platform/Processors.h"

#include <cerrno>
#include <sched.h>
#include <unistd.h>

namespace platform {

int LogicalProcessorCount()
{
  // The mask must be at least as wide as the kernel's; grow it on machines with very many CPUs.
  for (int width = 1024; width <= 1 << 16; width *= 2)
  {
    cpu_set_t* set = CPU_ALLOC(width);
    if (set == nullptr)
      break;
    const std::size_t size = CPU_ALLOC_SIZE(width);
    CPU_ZERO_S(size, set);
    const int rc = ::sched_getaffinity(0, size, set);
    const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (rc == 0 && count > 0)
      return count;
    if (rc != 0 && error != EINVAL)
      break;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

} // namespace platform
