#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Splits [0, ACount) into at most AWorkers contiguous ranges of nearly equal length and runs
// AWork(first, last) once for each range: one on the calling thread, each other on a thread of its own.
// Returns when every range is done. A thread that cannot be started leaves its range to the calling
// thread. AWork must not throw.
void ParallelFor(std::size_t ACount, std::size_t AWorkers, const std::function<void(std::size_t, std::size_t)>& AWork);

} // namespace platform
