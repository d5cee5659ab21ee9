/*
 * Bytes the program under test writes to the slave are read from the pseudo-terminal's master into
 * one shared record, each stamped with a time and a line rate. Take and TakeUntilQuiet hand that
 * record out and Clear drops it, all reading through Collect. A hold makes Collect return at once,
 * so the two waiting calls first sleep until it is over. Send goes the other way and leaves the
 * record alone.
 */
#include "BoxLine.h"

// termios2 (arbitrary rates) lives in the kernel's header, which cannot be
// mixed with <termios.h>; this file uses only the former.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tools/pty/RawPty.h"

namespace vorlix::winharness {

namespace {

const auto kStart = std::chrono::steady_clock::now();

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

std::int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               kStart)
      .count();
}

// The slave is raw from the start and keeps the kernel's control modes
// (OpenRawPty), so a test sees which ones the program under test set.
TBoxLine::TBoxLine() {
  pty::TRawPty pty = pty::OpenRawPty();
  master_ = pty.master;
  slavePath_ = std::move(pty.slavePath);
  // O_CLOEXEC keeps this descriptor out of the program the harness later starts; O_NOCTTY stops
  // the line from becoming the harness's controlling terminal.
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slave_ < 0) {
    // The destructor does not run when a constructor throws, so the master is closed here. That
    // close may change errno, which Fail still has to report.
    const int error = errno;
    close(master_);
    errno = error;
    Fail("open " + slavePath_);
  }
}

TBoxLine::~TBoxLine() {
  close(slave_);
  close(master_);
}

// A later call replaces the earlier end, so HoldFor(0) lifts a hold.
void TBoxLine::HoldFor(int ms) { heldUntilUs_ = NowUs() + std::int64_t{ms} * 1000; }

bool TBoxLine::Held() const { return NowUs() < heldUntilUs_; }

void TBoxLine::WaitWhileHeld() const {
  const std::int64_t left = heldUntilUs_ - NowUs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(left));
}

void TBoxLine::Collect() {
  if (Held()) return;
  unsigned char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;  // EAGAIN: nothing more for now
    const std::int64_t now = NowUs();
    // One read gives all its bytes the same time and rate, those in force when it was read out.
    const int rate = Line().outputBitsPerSecond;
    for (ssize_t i = 0; i < n; ++i) record_.push_back(TArrival{buffer[i], now, rate});
  }
}

bool TBoxLine::WaitReadable(int timeoutMs) const {
  pollfd pfd{master_, POLLIN, 0};
  return poll(&pfd, 1, timeoutMs) > 0;
}

std::deque<TArrival> TBoxLine::Take(std::size_t count, int timeoutMs) {
  WaitWhileHeld();
  // The deadline counts from the end of a hold: with 500 ms still held, a time-out of 200 returns
  // after at most about 700 ms.
  const std::int64_t deadline = NowUs() + std::int64_t{timeoutMs} * 1000;
  Collect();
  while (record_.size() < count && NowUs() < deadline) {
    // Rounded up: with 400 us left the division gives 0, and poll would return at once and spin
    // until the deadline.
    WaitReadable(static_cast<int>((deadline - NowUs()) / 1000) + 1);
    Collect();
  }
  // Bytes beyond `count` stay for the next call: of 10 recorded, a count of 4 leaves 6.
  const std::size_t n = std::min(count, record_.size());
  std::deque<TArrival> taken(record_.begin(), record_.begin() + static_cast<std::ptrdiff_t>(n));
  record_.erase(record_.begin(), record_.begin() + static_cast<std::ptrdiff_t>(n));
  return taken;
}

std::deque<TArrival> TBoxLine::TakeUntilQuiet(int quietMs) {
  WaitWhileHeld();
  // Each arrival starts the quiet time anew, so there is no overall limit while the program keeps
  // sending.
  do {
    Collect();
  } while (WaitReadable(quietMs));
  std::deque<TArrival> taken;
  taken.swap(record_);
  return taken;
}

void TBoxLine::Clear() {
  Collect();
  record_.clear();
}

void TBoxLine::Send(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The queue is full: wait up to 100 ms for room, then retry from `done`.
      pollfd pfd{master_, POLLOUT, 0};
      poll(&pfd, 1, 100);
    } else if (!(n < 0 && errno == EINTR)) {
      Fail("write to the line");
    }
  }
}

TLineState TBoxLine::Line() const {
  struct termios2 tio {};  // the master reports the slave's settings
  // Rates of -1 mark settings that could not be read.
  if (ioctl(master_, TCGETS2, &tio) != 0) return TLineState{-1, -1, 0, 0, 0, 0};
  return TLineState{static_cast<int>(tio.c_ospeed),
                    static_cast<int>(tio.c_ispeed),
                    tio.c_cflag,
                    tio.c_iflag,
                    tio.c_oflag,
                    tio.c_lflag};
}

}  // namespace vorlix::winharness
