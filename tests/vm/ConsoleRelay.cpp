// vm_console_relay: the serial line between a guest's console and the
// program under test. The guest's serial port is a QEMU chardev socket
// (server); the program's port is a pseudo-terminal made here. Bytes move
// both ways paced like the line: each direction carries at most rate/10
// bytes a second (8N1) at the rate the program set on its port (the pty
// slave's), as QEMU's UART, which sends as fast as the guest writes, does
// not. What the guest sends while no one holds the port is lost at line
// pace, as on a wire.
//
// Usage: vm_console_relay SOCKET
// Prints "PTY <slave path>" first; ends when the guest's socket closes, or
// on SIGTERM or SIGINT.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>

#include "boxsim/LinePacer.h"
#include "boxsim/PtyLine.h"

namespace {

using vorlix::boxsim::SimClock;
using vorlix::boxsim::TLinePacer;
using vorlix::boxsim::TPtyLine;

constexpr int kInitialRate = 115200;
constexpr std::size_t kHeld = 65536;  // guest bytes held back at most
constexpr int kIdleWaitMs = 20;

volatile sig_atomic_t gStop = 0;
void OnStop(int) { gStop = 1; }

int ConnectGuest(const std::string& path) {
  for (int attempt = 0; attempt < 500 && !gStop; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    close(fd);
    usleep(20'000);
  }
  return -1;
}

class TRelay {
 public:
  TRelay(TPtyLine& line, int guest)
      : line_(line), guest_(guest), toPc_(kInitialRate, Now()), toGuest_(kInitialRate, Now()) {}

  // False once the guest's socket has closed.
  bool Pass() {
    const auto now = Now();
    const int rate = line_.SlaveRate(kInitialRate);
    toPc_.SetRate(rate, now);
    toGuest_.SetRate(rate, now);
    probe_ = line_.Probe();
    if (!FromGuest()) return false;
    ToPc(now);
    ToGuest(now);
    return true;
  }

  void Wait() {
    std::array<pollfd, 2> fds{{{guest_, static_cast<short>(held_.size() < kHeld ? POLLIN : 0), 0},
                               {line_.MasterFd(), 0, 0}}};
    const bool busy = !held_.empty() || probe_.readable;
    poll(fds.data(), fds.size(), busy ? 1 : kIdleWaitMs);
  }

 private:
  static SimClock::time_point Now() { return SimClock::now(); }

  bool FromGuest() {
    char buffer[4096];
    while (held_.size() < kHeld) {
      const ssize_t n = read(guest_, buffer, std::min(sizeof buffer, kHeld - held_.size()));
      if (n > 0) {
        held_.append(buffer, static_cast<std::size_t>(n));
      } else {
        return n < 0 && (errno == EAGAIN || errno == EINTR);
      }
    }
    return true;
  }

  void ToPc(SimClock::time_point now) {
    const std::size_t budget = std::min(toPc_.Budget(now), held_.size());
    if (budget == 0) {
      if (held_.empty()) toPc_.MarkIdle();
      return;
    }
    const std::size_t sent =
        probe_.peerClosed ? budget : line_.Write(std::string_view(held_).substr(0, budget));
    toPc_.Consume(sent, now);
    held_.erase(0, sent);
  }

  void ToGuest(SimClock::time_point now) {
    char buffer[4096];
    const std::size_t budget = std::min(toGuest_.Budget(now), sizeof buffer);
    const std::size_t count = probe_.readable ? line_.Read(buffer, budget) : 0;
    if (count < budget) toGuest_.MarkIdle();
    if (count == 0) return;
    toGuest_.Consume(count, now);
    for (std::size_t done = 0; done < count;) {
      const ssize_t n = write(guest_, buffer + done, count - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        pollfd pfd{guest_, POLLOUT, 0};
        poll(&pfd, 1, 10);
      }
    }
  }

  TPtyLine& line_;
  int guest_;
  TLinePacer toPc_;
  TLinePacer toGuest_;
  TPtyLine::TProbe probe_;
  std::string held_;  // from the guest, not yet on the program's line
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vm_console_relay SOCKET\n";
    return 2;
  }
  signal(SIGTERM, OnStop);
  signal(SIGINT, OnStop);
  signal(SIGPIPE, SIG_IGN);
  TPtyLine line(kInitialRate);
  std::cout << "PTY " << line.SlavePath() << std::endl;
  const int guest = ConnectGuest(argv[1]);
  if (guest < 0) {
    std::cerr << "vm_console_relay: cannot connect to " << argv[1] << "\n";
    return 1;
  }
  TRelay relay(line, guest);
  while (!gStop && relay.Pass()) relay.Wait();
  close(guest);
  return 0;
}
