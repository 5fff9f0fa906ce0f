#include "platform/Clipboard.h"
#include "platform/Console.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::mutex gSinkLock;
std::function<void(std::string_view)> gSink;

bool HasVariable(const char* name)
{
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The same search execvp does, done here so that no shell is ever involved.
std::string FindInPath(std::string_view name)
{
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;)
  {
    const std::size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += name;
    struct stat info
    {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos)
      return {};
    dirs.remove_prefix(colon + 1);
  }
}

// Puts the whole text in a pipe before any process exists, so that nobody ever waits on the tool.
// False when the text does not fit.
bool FillPipe(int writeEnd, std::string_view text)
{
  const int capacity = ::fcntl(writeEnd, F_GETPIPE_SZ);
  if (capacity >= 0 && text.size() > static_cast<std::size_t>(capacity))
    ::fcntl(writeEnd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(text.size(), 1 << 30)));
  const int flags = ::fcntl(writeEnd, F_GETFL);
  if (flags < 0 || ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK) != 0)
    return false;
  return WriteAll(writeEnd, text.data(), text.size());
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecTool(int readEnd, const char* path, char* const* argv)
{
  // A second fork lets the tool outlive us as nobody's child, so the engine never has to reap it;
  // xclip and wl-copy stay around to serve the selection.
  const pid_t grandchild = ::fork();
  if (grandchild != 0)
    ::_exit(0);
  ::setsid();
  if (readEnd == STDIN_FILENO)
    ::fcntl(readEnd, F_SETFD, 0);
  else if (::dup2(readEnd, STDIN_FILENO) < 0)
    ::_exit(127);
  // The tool must not hold the engine's output pipe open, nor write into it.
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull >= 0)
  {
    ::dup2(devNull, STDOUT_FILENO);
    ::dup2(devNull, STDERR_FILENO);
  }
  ::close_range(3, ~0U, 0);
  ::execve(path, argv, environ);
  ::_exit(127);
}

void RunTool(const std::vector<std::string>& command, std::string_view text)
{
  std::vector<char*> argv;
  for (const std::string& word : command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return;
  if (FillPipe(ends[1], text))
  {
    const pid_t child = ::fork();
    if (child == 0)
      ExecTool(ends[0], argv[0], argv.data());
    if (child > 0)
    {
      // The child forks once and exits at once; this is the only wait.
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR)
      {}
    }
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

} // namespace

std::vector<std::string> ClipboardCommand()
{
  struct TTool
  {
    const char* displayVariable;
    const char* name;
    std::vector<std::string> arguments;
  };
  const TTool tools[] = {
      {"WAYLAND_DISPLAY", "wl-copy", {}},
      {"DISPLAY", "xclip", {"-selection", "clipboard"}},
      {"DISPLAY", "xsel", {"--clipboard", "--input"}},
  };
  for (const TTool& tool : tools)
  {
    if (!HasVariable(tool.displayVariable))
      continue;
    std::string path = FindInPath(tool.name);
    if (path.empty())
      continue;
    std::vector<std::string> command{std::move(path)};
    command.insert(command.end(), tool.arguments.begin(), tool.arguments.end());
    return command;
  }
  return {};
}

void CopyTextToClipboard(std::string_view text)
{
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard<std::mutex> guard(gSinkLock);
    sink = gSink;
  }
  if (sink)
  {
    sink(text);
    return;
  }
  try
  {
    const std::vector<std::string> command = ClipboardCommand();
    if (!command.empty())
      RunTool(command, text);
  }
  catch (...)
  {
    // A clipboard that cannot be had is not the engine's problem.
  }
}

void SetClipboardSinkForTesting(std::function<void(std::string_view)> sink)
{
  std::lock_guard<std::mutex> guard(gSinkLock);
  gSink = std::move(sink);
}

} // namespace platform
