// wine_box_harness: runs one Windows test program under Wine with a
// pseudo-terminal mapped as its COM port, and plays the box on that line
// for it.
//
//   wine_box_harness --wine LOADER --prefix DIR --line LINK --port COMn
//                    [--env NAME=VALUE]... -- PROGRAM.exe [ARGS...]
//
// The prefix maps COMn to the path LINK (HKLM\Software\Wine\Ports); the
// harness points LINK at a fresh pseudo-terminal, listens on a loopback port
// for the test program's commands (see LinkSession.h), tells the program
// where through VORLIX_BOX_LINK and VORLIX_BOX_PORT, and exits with the
// program's exit status. It refuses to run where Wine could reach a real
// serial device: every /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* must be
// masked by /dev/null (tests/win/wine-sandbox does that).
#include <arpa/inet.h>
#include <glob.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "BoxLine.h"
#include "LinkSession.h"

namespace vorlix::winharness {

namespace {

struct TOptions {
  std::string wine, prefix, link, port;
  std::vector<std::string> env;
  std::vector<std::string> program;
};

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      options.program.assign(argv + i + 1, argv + argc);
      break;
    }
    if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--wine")
      options.wine = value;
    else if (arg == "--prefix")
      options.prefix = value;
    else if (arg == "--line")
      options.link = value;
    else if (arg == "--port")
      options.port = value;
    else if (arg == "--env")
      options.env.push_back(value);
    else
      throw std::runtime_error("unknown option " + arg);
  }
  if (options.wine.empty() || options.prefix.empty() || options.link.empty() ||
      options.port.empty() || options.program.empty()) {
    throw std::runtime_error("usage: --wine L --prefix D --line P --port COMn -- PROGRAM [ARGS]");
  }
  return options;
}

// Every real serial device must be hidden behind /dev/null.
void RequireMaskedSerialDevices() {
  struct stat null {};
  if (stat("/dev/null", &null) != 0) throw std::runtime_error("no /dev/null");
  for (const char* pattern : {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*"}) {
    glob_t found{};
    glob(pattern, 0, nullptr, &found);
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat device {};
      if (stat(found.gl_pathv[i], &device) == 0 && device.st_rdev != null.st_rdev) {
        const std::string path = found.gl_pathv[i];
        globfree(&found);
        throw std::runtime_error(
            path + " is a real serial device here; run through tests/win/wine-sandbox");
      }
    }
    globfree(&found);
  }
}

// Points `link` at `target`, replacing what it pointed at in one step.
void PointLink(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0 || rename(fresh.c_str(), link.c_str()) != 0) {
    throw std::runtime_error("cannot point " + link + " at " + target);
  }
}

int ListenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("cannot listen on the loopback address");
  }
  port = ntohs(address.sin_port);
  return fd;
}

pid_t StartProgram(const TOptions& options, int linkPort) {
  setenv("WINEPREFIX", options.prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 0);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 0);
  unsetenv("DISPLAY");
  setenv("VORLIX_BOX_LINK", ("127.0.0.1:" + std::to_string(linkPort)).c_str(), 1);
  setenv("VORLIX_BOX_PORT", options.port.c_str(), 1);
  for (const std::string& pair : options.env) putenv(const_cast<char*>(pair.c_str()));
  const pid_t child = fork();
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGKILL);  // a harness killed by a time-out takes the program along
  std::vector<char*> args{const_cast<char*>(options.wine.c_str())};
  for (const std::string& arg : options.program) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  std::perror("wine_box_harness: exec");
  _exit(127);
}

// Serves the test program's commands until it exits; returns its status.
class TServer {
 public:
  TServer(TBoxLine& line, int listener) : line_(line), listener_(listener) {}

  int RunUntilExit(pid_t child) {
    for (;;) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      const int master = line_.Held() ? -1 : line_.MasterFd();
      pollfd fds[3] = {{master, POLLIN, 0}, {listener_, POLLIN, 0}, {client_, POLLIN, 0}};
      poll(fds, client_ >= 0 ? 3 : 2, 50);
      if (fds[0].revents & POLLIN) line_.Collect();
      if (fds[1].revents & POLLIN) Accept();
      if (client_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP))) Serve();
    }
  }

 private:
  // A new connection is a new test: it starts with an empty record, and
  // the greeting tells the program so (it waits for it before it goes on).
  void Accept() {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (client_ >= 0) close(client_);
    client_ = fd;
    pending_.clear();
    line_.Clear();
    WriteAll("OK ready\n");
  }

  void Serve() {
    char buffer[4096];
    const ssize_t n = read(client_, buffer, sizeof buffer);
    if (n <= 0) {
      close(client_);
      client_ = -1;
      return;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string answer = AnswerCommand(line_, pending_.substr(0, end));
      pending_.erase(0, end + 1);
      WriteAll(answer);
    }
  }

  void WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(client_, text.data() + done, text.size() - done);
      if (n <= 0) return;  // the program went away; its exit status tells the rest
      done += static_cast<std::size_t>(n);
    }
  }

  TBoxLine& line_;
  int listener_;
  int client_ = -1;
  std::string pending_;
};

int Run(int argc, char** argv) {
  const TOptions options = ParseOptions(argc, argv);
  RequireMaskedSerialDevices();
  TBoxLine line;
  PointLink(options.link, line.SlavePath());
  int linkPort = 0;
  const int listener = ListenOnLoopback(linkPort);
  const pid_t child = StartProgram(options, linkPort);
  TServer server(line, listener);
  return server.RunUntilExit(child);
}

}  // namespace

}  // namespace vorlix::winharness

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return vorlix::winharness::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wine_box_harness: %s\n", error.what());
    return 2;
  }
}
