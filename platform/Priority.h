#pragma once

namespace platform {

// Best effort; failures (no permission to lower the nice value, say) are ignored and the process
// keeps the priority it had. Call RaiseProcessPriority at start-up before any thread is started:
// on Linux a nice value belongs to one thread and new threads inherit their creator's.
void RaiseProcessPriority();
// Raises the calling thread one step above the process's level (the protocol thread).
void RaiseCurrentThreadPriority();
// Puts the calling thread back to the process's level; every TThread does this as it starts, so
// search threads created by the raised protocol thread run at normal priority.
void ApplyNormalThreadPriority();

} // namespace platform
