/*
 * Ends the process with one line on standard error when a failure cannot be handled. The text is
 * gathered in a TLineBuffer on the stack, cut to fit, and written straight to the descriptor
 * before _exit. The terminate handler feeds the same two functions, choosing by whether an
 * exception is active.
 */
#include "platform/LastResort.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>
#include <unistd.h>

namespace platform {

namespace {

// A fixed buffer: the handler may run because memory ran out.
class TLineBuffer
{
public:
  void Append(std::string_view text)
  {
    for (char c : text)
    {
      // Holds back the last byte for WriteAndExit's line feed: text stops at 1023 bytes and the
      // rest is dropped.
      if (fSize == fText.size() - 1)
        return;
      // Keep it one line whatever the message holds.
      fText[fSize++] = (c == '\n' || c == '\r') ? ' ' : c;
    }
  }

  [[noreturn]] void WriteAndExit()
  {
    fText[fSize++] = '\n';
    const char* data = fText.data();
    std::size_t size = fSize;
    while (size > 0)
    {
      const ssize_t n = ::write(STDERR_FILENO, data, size);
      if (n < 0)
      {
        if (errno == EINTR)
          continue;
        break;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    ::_exit(1);
  }

private:
  std::array<char, 1024> fText{};
  std::size_t fSize = 0;
};

void AppendTypeName(TLineBuffer& line, const std::type_info* type)
{
  if (type == nullptr)
  {
    line.Append("unknown exception");
    return;
  }
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  // When demangling fails, for lack of memory for instance, the raw name is written instead.
  line.Append(status == 0 && demangled != nullptr ? demangled : type->name());
  std::free(demangled);
}

} // namespace

void LastResort(std::string_view description) noexcept
{
  TLineBuffer line;
  line.Append(description.empty() ? std::string_view("fatal error") : description);
  line.WriteAndExit();
}

void LastResortForCurrentException(std::string_view where) noexcept
{
  TLineBuffer line;
  if (!where.empty())
  {
    line.Append(where);
    line.Append(": ");
  }
  AppendTypeName(line, abi::__cxa_current_exception_type());
  try
  {
    // Rethrowing gives access to what(); a thrown int has none, so its line ends after the type,
    // as in "unhandled exception: int".
    const std::exception_ptr current = std::current_exception();
    if (current)
      std::rethrow_exception(current);
  }
  catch (const std::exception& e)
  {
    line.Append(": ");
    line.Append(e.what());
  }
  catch (...)
  {}
  line.WriteAndExit();
}

void InstallLastResortHandler()
{
  std::set_terminate([] {
    // No exception is active when, for example, a joinable std::thread is destroyed.
    if (std::current_exception())
      LastResortForCurrentException("unhandled exception");
    LastResort("terminate called without an active exception");
  });
}

} // namespace platform
