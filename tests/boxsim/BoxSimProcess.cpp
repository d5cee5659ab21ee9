/*
 * Runs the simulator as a child process with its standard input and output on pipes, and provides
 * a temporary directory and a file reader. Construction returns only once the child has printed
 * its first line, from which SlavePath takes the path after "PTY ". Destruction waits for the
 * child, with SIGTERM and then SIGKILL if needed, before the pipes are closed.
 */
#include "BoxSimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vorlix::boxsim::test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TBoxSimProcess::TBoxSimProcess(const std::vector<std::string>& args) {
  int in[2];
  int out[2];
  // The child's original pipe ends close at exec, while the dup2 copies stay open. So the child
  // holds no write end of its own input, and CloseStdin can reach it as end of file.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argvText{BOXSIM_PATH};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only after argvText is complete, since growing it would move the strings.
  for (auto& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Leaves without running the exit handlers or flushing the buffers copied from the parent.
    _exit(127);
  }
  close(in[0]);
  // With the parent's write end closed, ReadLine sees end of file when the child exits.
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  const auto line = ReadLine(std::chrono::seconds(5));
  if (!line) throw std::runtime_error("boxsim printed no first line");
  firstLine_ = *line;
}

TBoxSimProcess::~TBoxSimProcess() {
  if (!WaitExit(std::chrono::milliseconds(0)) && !reaped_) {
    Signal(SIGTERM);
    if (!WaitExit(std::chrono::seconds(3)) && !reaped_) {
      Signal(SIGKILL);
      WaitExit(std::chrono::seconds(3));
    }
  }
  CloseStdin();
  if (stdout_ >= 0) close(stdout_);
}

std::string TBoxSimProcess::SlavePath() const {
  return firstLine_.rfind("PTY ", 0) == 0 ? firstLine_.substr(4) : std::string();
}

std::optional<std::string> TBoxSimProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (const auto end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd pfd{stdout_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[512];
    const ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

void TBoxSimProcess::CloseStdin() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

void TBoxSimProcess::Signal(int signalNumber) {
  if (!reaped_ && pid_ > 0) kill(pid_, signalNumber);
}

// Returns nullopt both for a child still running and for one ended by a signal; reaped_ tells the
// two apart. Later calls reuse the stored status.
std::optional<int> TBoxSimProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!reaped_) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      reaped_ = true;
    } else if (Clock::now() >= deadline) {
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (!WIFEXITED(status_)) return std::nullopt;
  return WEXITSTATUS(status_);
}

TTempDir::TTempDir() {
  std::string pattern = std::filesystem::temp_directory_path() / "boxsim-test-XXXXXX";
  // mkdtemp writes the chosen name over the X characters in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace vorlix::boxsim::test
