#pragma once

#include <string_view>

namespace platform {

// Writes description as one line on standard error and ends the process with exit code 1 at once:
// no destructors, no atexit handlers, no waiting for other threads.
[[noreturn]] void LastResort(std::string_view description) noexcept;

// For use inside a catch block: the line names where it happened, the exception's type and its
// what() text, e.g. "search thread: std::runtime_error: write failed". Allocates nothing of its own,
// so it also serves std::bad_alloc.
[[noreturn]] void LastResortForCurrentException(std::string_view where) noexcept;

// Routes std::terminate (an exception that escaped main or a noexcept function) to the last-resort
// handler, so it too ends with one line and exit code 1 instead of an abort.
void InstallLastResortHandler();

} // namespace platform
