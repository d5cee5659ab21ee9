/*
 * Drives one end of a pty through a single non-blocking descriptor, which the constructor opens
 * and the object owns until Close or destruction. Since no call on it blocks, waiting is done with
 * poll or short sleeps. The timed reads set a steady-clock deadline and collect bytes through
 * ReadSome, so running out of time yields the partial text, not an exception. Opening, rate and
 * write failures throw instead.
 */
#include "SlavePort.h"

// termios2 comes from the kernel's header, which cannot be mixed with
// <termios.h>; this file uses only the former.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "boxsim/PtyLine.h"

namespace vorlix::boxsim::test {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and stops at 0, because a negative timeout would make poll
// wait forever.
int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

TSlavePort::TSlavePort(const std::string& path, int bitsPerSecond) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  SetRate(bitsPerSecond);
}

TSlavePort::~TSlavePort() { Close(); }

void TSlavePort::Close() {
  // The reset to -1 below makes a second Close, or the destructor after it, harmless.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TSlavePort::SetRate(int bitsPerSecond) { MakeLineRaw(fd_, bitsPerSecond); }

void TSlavePort::SetStandardRate(unsigned code) {
  struct termios tio {};
  if (ioctl(fd_, TCGETS, &tio) != 0) throw std::runtime_error("TCGETS failed");
  // Only the rate bits are replaced; the raw mode set earlier stays.
  tio.c_cflag = (tio.c_cflag & ~CBAUD) | code;
  if (ioctl(fd_, TCSETS, &tio) != 0) throw std::runtime_error("TCSETS failed");
}

void TSlavePort::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd pfd{fd_, POLLOUT, 0};
      // The result doesn't matter: the loop retries the write either way, for as long as the line
      // stays full.
      poll(&pfd, 1, 100);
    } else {
      throw std::runtime_error(std::string("slave write: ") + std::strerror(errno));
    }
  }
}

void TSlavePort::WriteSpaced(std::string_view bytes, std::chrono::milliseconds gap) {
  for (const char c : bytes) {
    Write(std::string_view(&c, 1));
    // The gap follows the last byte too: 3 bytes at 10 ms take at least 30 ms.
    std::this_thread::sleep_for(gap);
  }
}

bool TSlavePort::ReadSome(std::string& out, std::chrono::milliseconds wait) {
  pollfd pfd{fd_, POLLIN, 0};
  if (poll(&pfd, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  // Timeout, end of file and error all give false and leave `out` as it was.
  if (n <= 0) return false;
  out.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string TSlavePort::ReadFor(std::chrono::milliseconds duration) {
  std::string out;
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    if (!ReadSome(out, std::chrono::milliseconds(std::min(MillisLeft(deadline), 20)))) {
      // After a hang-up poll returns at once, so this pause keeps the loop from spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return out;
}

std::string TSlavePort::ReadUntil(std::string_view tail, std::chrono::milliseconds timeout) {
  std::string out;
  const auto deadline = Clock::now() + timeout;
  // Bytes read in one go behind `tail` hide it: "OK\n" doesn't match "OK".
  while (!std::string_view(out).ends_with(tail) && Clock::now() < deadline) {
    ReadSome(out, std::chrono::milliseconds(std::min(MillisLeft(deadline), 20)));
  }
  return out;
}

std::string TSlavePort::ReadCount(std::size_t count, std::chrono::milliseconds timeout) {
  std::string out;
  const auto deadline = Clock::now() + timeout;
  while (out.size() < count && Clock::now() < deadline) {
    // May overshoot: with `count` 5 and 12 bytes waiting, all 12 are returned.
    ReadSome(out, std::chrono::milliseconds(std::min(MillisLeft(deadline), 20)));
  }
  return out;
}

bool TSlavePort::SeesHangUp(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // Pending input is read and thrown away.
    char buffer[256];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno == EIO)) return true;
    if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace vorlix::boxsim::test
