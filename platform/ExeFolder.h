#pragma once

#include <string>

namespace platform {

// The folder of the running executable with a trailing '/', symlinks resolved; "" on failure.
std::string ExecutableFolder();

} // namespace platform
