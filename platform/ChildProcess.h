#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A program driven as a child process over pipes (the engine, seen from its session tests and benches).
// Every read has a timeout, so a hung program fails its caller instead of hanging it.
class TChildProcess
{
public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms DefaultTimeout{10000};

  // Starts APath with the environment plus AExtraEnv ("NAME=value"); throws when it cannot start.
  TChildProcess(std::vector<std::string> AExtraEnv, const std::string& APath);
  // Kills the program when it has not exited yet.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  pid_t Pid() const { return fPid; }

  // Writes raw bytes (a caller may split a command over several calls).
  bool Write(std::string_view bytes);
  bool Send(std::string_view line) { return Write(std::string(line) + "\n"); }

  // Closes our end of the program's standard output, so its next write fails.
  void CloseOutput();
  void CloseInput();

  // The next output line without its line feed (a carriage return before it is kept), or nothing
  // when no whole line arrives in time.
  std::optional<std::string> ReadLine(Ms timeout = DefaultTimeout);
  // Every line up to and including the first one equal to `last`; stops (without it) on timeout.
  std::vector<std::string> ReadUntil(std::string_view last, Ms timeout = DefaultTimeout);
  // Sends "isready" and returns every line before "readyok": what the engine wrote in between.
  std::vector<std::string> Sync(Ms timeout = DefaultTimeout);
  // Bytes left unread on standard output once the program has closed it.
  std::string ReadRest(Ms timeout = DefaultTimeout);
  std::string ReadStderr(Ms timeout = DefaultTimeout);

  // The exit code, or nothing when the program still runs at the timeout; -signal when killed.
  std::optional<int> WaitExit(Ms timeout = DefaultTimeout);
  // Processor time the program has used so far, in clock ticks (user + system).
  long CpuTicks() const;

private:
  using TimePoint = std::chrono::steady_clock::time_point;
  static bool FillFd(int fd, std::string& into, TimePoint deadline, bool& eof);

  pid_t fPid = -1;
  int fIn = -1, fOut = -1, fErr = -1;
  std::string fBuffer;
  bool fEof = false;
  bool fExited = false;
  int fExitCode = 0;
};

} // namespace platform
