#include "platform/ExeFolder.h"

#include <unistd.h>

namespace platform {

std::string ExecutableFolder()
{
  std::string path(256, '\0');
  for (;;)
  {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0)
      return {};
    // A result that fills the buffer may have been cut short.
    if (static_cast<std::size_t>(n) < path.size())
    {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    if (path.size() >= 1 << 20)
      return {};
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return {};
  path.resize(slash + 1);
  return path;
}

} // namespace platform
