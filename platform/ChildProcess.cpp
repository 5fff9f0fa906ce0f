/*
 * Starts a program with its three standard streams on pipes and talks to it under deadlines.
 * Standard output goes through FillFd into fBuffer, from which ReadLine cuts lines; ReadUntil and
 * Sync build on ReadLine, and ReadRest hands out what is left over. Standard error bypasses that
 * buffer and lands in a string local to the call. WaitExit notes in fExited that the process has
 * been reaped, which the destructor checks before it kills and waits.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace platform {

TChildProcess::TChildProcess(std::vector<std::string> AExtraEnv, const std::string& APath)
{
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from inheriting these ends; the copies dup2 makes on 0, 1 and 2
  // lack the flag and survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.emplace_back(*e);
  for (auto& e : AExtraEnv)
    env.push_back(e);
  // Takes the pointers once env is complete: growing the vector afterwards could move the strings
  // and leave envp dangling.
  std::vector<char*> envp;
  for (auto& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = APath;
  std::vector<char*> argv{path.data(), nullptr};

  int rc = posix_spawn(&fPid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // While the parent held this write end, reading fOut would never reach end of file.
  close(out[1]);
  close(err[1]);
  fIn = in[1];
  fOut = out[0];
  fErr = err[0];
  if (rc != 0)
    throw std::runtime_error("cannot start " + path);
}

TChildProcess::~TChildProcess()
{
  CloseInput();
  // Once WaitExit has reaped the process, its number may belong to another one and must not be
  // signalled.
  if (!fExited)
  {
    kill(fPid, SIGKILL);
    int status = 0;
    waitpid(fPid, &status, 0);
  }
  CloseOutput();
  close(fErr);
}

bool TChildProcess::Write(std::string_view bytes)
{
  while (!bytes.empty())
  {
    ssize_t n = write(fIn, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void TChildProcess::CloseOutput()
{
  if (fOut >= 0)
  {
    close(fOut);
    // -1 makes a second call, such as the destructor's, do nothing rather than close a reused
    // descriptor number.
    fOut = -1;
  }
}

void TChildProcess::CloseInput()
{
  if (fIn >= 0)
  {
    close(fIn);
    fIn = -1;
  }
}

std::optional<std::string> TChildProcess::ReadLine(Ms timeout)
{
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true)
  {
    // The buffer is searched before fEof is looked at, so whole lines that came before the end are
    // still returned; an unfinished last line stays for ReadRest.
    std::size_t lf = fBuffer.find('\n');
    if (lf != std::string::npos)
    {
      std::string line = fBuffer.substr(0, lf);
      fBuffer.erase(0, lf + 1);
      return line;
    }
    if (fEof || !FillFd(fOut, fBuffer, deadline, fEof))
      return std::nullopt;
  }
}

std::vector<std::string> TChildProcess::ReadUntil(std::string_view last, Ms timeout)
{
  std::vector<std::string> lines;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true)
  {
    auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
    // One deadline covers the whole call, so ReadLine gets what is left of it.
    auto line = ReadLine(left.count() > 0 ? left : Ms{0});
    if (!line)
      return lines;
    lines.push_back(*line);
    if (*line == last)
      return lines;
  }
}

std::vector<std::string> TChildProcess::Sync(Ms timeout)
{
  Send("isready");
  auto lines = ReadUntil("readyok", timeout);
  if (lines.empty() || lines.back() != "readyok")
    throw std::runtime_error("no readyok within the timeout");
  lines.pop_back();
  return lines;
}

std::string TChildProcess::ReadRest(Ms timeout)
{
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fEof && FillFd(fOut, fBuffer, deadline, fEof))
  {}
  std::string rest;
  rest.swap(fBuffer);
  return rest;
}

std::string TChildProcess::ReadStderr(Ms timeout)
{
  std::string text;
  bool eof = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!eof && FillFd(fErr, text, deadline, eof))
  {}
  return text;
}

std::optional<int> TChildProcess::WaitExit(Ms timeout)
{
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true)
  {
    int status = 0;
    pid_t r = waitpid(fPid, &status, WNOHANG);
    if (r == fPid)
    {
      fExited = true;
      // Exit code 3 gives 3; death by SIGKILL, signal 9, gives -9.
      fExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return fExitCode;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    usleep(2000);
  }
}

long TChildProcess::CpuTicks() const
{
  std::ifstream stat("/proc/" + std::to_string(fPid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or ')', so counting starts
  // after the last one: in "42 (a b) S 1" the first field read is "S", number 3.
  std::size_t paren = all.rfind(')');
  if (paren == std::string::npos)
    return -1;
  std::istringstream fields(all.substr(paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
  {
    if (i == 14)
      utime = std::stol(field);
    if (i == 15)
      stime = std::stol(field);
  }
  return utime + stime;
}

// True means try again, not that bytes came: an interrupted poll or read returns it too. A spent
// deadline still polls once with zero, which picks up data already waiting.
bool TChildProcess::FillFd(int fd, std::string& into, TimePoint deadline, bool& eof)
{
  auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now()).count();
  if (left < 0)
    left = 0;
  pollfd p{fd, POLLIN, 0};
  int r = poll(&p, 1, static_cast<int>(left));
  if (r < 0 && errno == EINTR)
    return true;
  if (r <= 0)
    return false;
  char chunk[65536];
  ssize_t n = read(fd, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR)
    return true;
  if (n <= 0)
  {
    eof = true;
    return false;
  }
  into.append(chunk, static_cast<std::size_t>(n));
  return true;
}

} // namespace platform
