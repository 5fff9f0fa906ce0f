#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The controller may close its end of our output pipe at any time; a failed write must come back
// as an error, not kill the process with SIGPIPE.
void IgnoreSigpipe();

// Blocking read of up to cap bytes: >0 bytes read, 0 at end of input, -1 on error. EINTR is retried.
std::ptrdiff_t ReadFd(int fd, char* buf, std::size_t cap);
std::ptrdiff_t ReadInput(char* buf, std::size_t cap);

// Writes all bytes, looping on partial writes and EINTR. False when a write fails.
bool WriteAll(int fd, const char* data, std::size_t size);

// Writes line plus '\n' with one write call (more only if the system takes part of it), so lines
// from two threads never interleave on a pipe. False when the write fails.
bool WriteLineFd(int fd, std::string_view line);
bool WriteOutputLine(std::string_view line);

// Standard error, '\n' added; failures are ignored.
void WriteErrorText(std::string_view text);

} // namespace platform
