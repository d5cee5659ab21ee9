// TBoxSimProcess: runs the built boxsim executable for a test, with pipes on
// its standard input and output, and reads its first line ("PTY <path>").
// The destructor stops a process that still runs (SIGTERM, then SIGKILL).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vorlix::boxsim::test {

class TBoxSimProcess {
 public:
  // Throws std::runtime_error when it cannot start or prints no first line
  // within a few seconds.
  explicit TBoxSimProcess(const std::vector<std::string>& args);
  ~TBoxSimProcess();
  TBoxSimProcess(const TBoxSimProcess&) = delete;
  TBoxSimProcess& operator=(const TBoxSimProcess&) = delete;

  const std::string& FirstLine() const { return firstLine_; }
  // The slave's path from the first line.
  std::string SlavePath() const;

  // The next line of standard output (without "\n"); nullopt on timeout/EOF.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  void CloseStdin();
  void Signal(int signalNumber);
  // The exit code once the process ended within `timeout`; nullopt when it
  // still runs or ended by a signal.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffered_;
  std::string firstLine_;
  bool reaped_ = false;
  int status_ = 0;
};

// A fresh directory for one test's files, removed with its contents.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

}  // namespace vorlix::boxsim::test
