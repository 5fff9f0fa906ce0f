/*
 * Wraps read and write on raw descriptors so that interrupted calls are retried and callers see
 * real failures. The line writers join text and line feed first and pass the result to WriteAll,
 * which loops until everything is out or a write fails.
 */
#include "platform/Console.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

namespace platform {

bool WriteAll(int fd, const char* data, std::size_t size)
{
  while (size > 0)
  {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// Lines are joined with their '\n' before the write; short ones (nearly all) need no allocation.
bool WriteWithNewline(int fd, std::string_view line)
{
  std::array<char, 1024> small;
  // Strictly less leaves room for the line feed: 1023 bytes plus '\n' fill the array exactly,
  // while 1024 go through the string.
  if (line.size() < small.size())
  {
    std::memcpy(small.data(), line.data(), line.size());
    small[line.size()] = '\n';
    return WriteAll(fd, small.data(), line.size() + 1);
  }
  std::string joined;
  joined.reserve(line.size() + 1);
  joined.append(line);
  joined.push_back('\n');
  return WriteAll(fd, joined.data(), joined.size());
}

} // namespace

void IgnoreSigpipe()
{
  struct sigaction action
  {};
  // With the signal ignored, writing to a closed pipe fails with EPIPE, which WriteAll reports as
  // false.
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPIPE, &action, nullptr);
}

std::ptrdiff_t ReadFd(int fd, char* buf, std::size_t cap)
{
  // A larger count might not fit read's signed result.
  if (cap > SSIZE_MAX)
    cap = SSIZE_MAX;
  for (;;)
  {
    const ssize_t n = ::read(fd, buf, cap);
    if (n >= 0)
      return n;
    if (errno != EINTR)
      return -1;
  }
}

std::ptrdiff_t ReadInput(char* buf, std::size_t cap)
{
  return ReadFd(STDIN_FILENO, buf, cap);
}

bool WriteLineFd(int fd, std::string_view line)
{
  return WriteWithNewline(fd, line);
}

bool WriteOutputLine(std::string_view line)
{
  return WriteWithNewline(STDOUT_FILENO, line);
}

void WriteErrorText(std::string_view text)
{
  WriteWithNewline(STDERR_FILENO, text);
}

} // namespace platform
