#pragma once

// Drives the built engine as a child process over pipes. Every read has a timeout, so a hung engine
// fails the test instead of the run.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

class EngineProcess
{
public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms DefaultTimeout{10000};

  // Starts the engine (or another program) with the given environment additions ("NAME=value").
  explicit EngineProcess(std::vector<std::string> extraEnv = {}, std::string path = QUILL_ENGINE_PATH)
  {
    int in[2], out[2], err[2];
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
    for (auto& e : extraEnv)
      env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{path.data(), nullptr};

    int rc = posix_spawn(&fPid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    fIn = in[1];
    fOut = out[0];
    fErr = err[0];
    if (rc != 0)
      throw std::runtime_error("cannot start " + path);
  }

  ~EngineProcess()
  {
    CloseInput();
    if (!fExited)
    {
      kill(fPid, SIGKILL);
      int status = 0;
      waitpid(fPid, &status, 0);
    }
    CloseOutput();
    close(fErr);
  }

  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  pid_t Pid() const { return fPid; }

  // Writes raw bytes in one write call (a test may split a command over several calls).
  bool Write(std::string_view bytes)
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

  bool Send(std::string_view line) { return Write(std::string(line) + "\n"); }

  // Closes our end of the engine's standard output, so its next write fails.
  void CloseOutput()
  {
    if (fOut >= 0)
    {
      close(fOut);
      fOut = -1;
    }
  }

  void CloseInput()
  {
    if (fIn >= 0)
    {
      close(fIn);
      fIn = -1;
    }
  }

  // The next output line without its line feed (a carriage return before it is kept), or nothing
  // when no whole line arrives in time.
  std::optional<std::string> ReadLine(Ms timeout = DefaultTimeout)
  {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true)
    {
      std::size_t lf = fBuffer.find('\n');
      if (lf != std::string::npos)
      {
        std::string line = fBuffer.substr(0, lf);
        fBuffer.erase(0, lf + 1);
        return line;
      }
      if (fEof || !Fill(fOut, fBuffer, deadline))
        return std::nullopt;
    }
  }

  // Every line up to and including the first one equal to `last`; stops (without it) on timeout.
  std::vector<std::string> ReadUntil(std::string_view last, Ms timeout = DefaultTimeout)
  {
    std::vector<std::string> lines;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true)
    {
      auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
      auto line = ReadLine(left.count() > 0 ? left : Ms{0});
      if (!line)
        return lines;
      lines.push_back(*line);
      if (*line == last)
        return lines;
    }
  }

  // Sends "isready" and returns every line before "readyok": what the engine wrote in between.
  std::vector<std::string> Sync(Ms timeout = DefaultTimeout)
  {
    Send("isready");
    auto lines = ReadUntil("readyok", timeout);
    if (lines.empty() || lines.back() != "readyok")
      throw std::runtime_error("no readyok within the timeout");
    lines.pop_back();
    return lines;
  }

  // Bytes left unread on standard output once the engine has closed it.
  std::string ReadRest(Ms timeout = DefaultTimeout)
  {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!fEof && Fill(fOut, fBuffer, deadline))
    {}
    std::string rest;
    rest.swap(fBuffer);
    return rest;
  }

  std::string ReadStderr(Ms timeout = DefaultTimeout)
  {
    std::string text;
    bool eof = false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!eof && FillFd(fErr, text, deadline, eof))
    {}
    return text;
  }

  // The exit code, or nothing when the engine is still running at the timeout; -signal when killed.
  std::optional<int> WaitExit(Ms timeout = DefaultTimeout)
  {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true)
    {
      int status = 0;
      pid_t r = waitpid(fPid, &status, WNOHANG);
      if (r == fPid)
      {
        fExited = true;
        fExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return fExitCode;
      }
      if (std::chrono::steady_clock::now() >= deadline)
        return std::nullopt;
      usleep(2000);
    }
  }

  // Processor time the engine has used so far, in clock ticks (user + system).
  long CpuTicks() const
  {
    std::ifstream stat("/proc/" + std::to_string(fPid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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

private:
  bool Fill(int fd, std::string& into, std::chrono::steady_clock::time_point deadline)
  {
    return FillFd(fd, into, deadline, fEof);
  }

  static bool FillFd(int fd, std::string& into, std::chrono::steady_clock::time_point deadline, bool& eof)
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

  pid_t fPid = -1;
  int fIn = -1, fOut = -1, fErr = -1;
  std::string fBuffer;
  bool fEof = false;
  bool fExited = false;
  int fExitCode = 0;
};
