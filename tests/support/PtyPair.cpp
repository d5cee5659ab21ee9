/*
 * Opens a pseudo-terminal and plays the device's end of the line from its master descriptor, which
 * the object owns until HangUp. Sending, receiving and the rate and flag getters share that one
 * descriptor; StallSlave alone opens the slave, for as long as it runs. After HangUp the
 * descriptor is -1: the rate getters return -1 and sending a byte throws.
 */
#include "tests/support/PtyPair.h"

// termios2 (arbitrary rates) lives in the kernel's header, which cannot be
// mixed with <termios.h>; this file uses only the former.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tools/pty/RawPty.h"

namespace vorlix::test {

// The slave is raw from the start and keeps the kernel's control modes
// (OpenRawPty), so a test sees which ones the program under test set.
PtyPair::PtyPair() {
  pty::TRawPty pty = pty::OpenRawPty();
  master_ = pty.master;
  portName_ = pty.slavePath.substr(std::strlen("/dev/"));
}

PtyPair::~PtyPair() { HangUp(); }

void PtyPair::StallSlave() {
  const int fd = ::open(DevicePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot open the pty slave: " + std::string(strerror(errno)));
  const std::string block(4096, 's');
  // The kernel moves bytes on to the master after a write returns, which frees room again. So the
  // slave counts as full only after three rounds in a row, 30 ms apart, in which it took nothing;
  // one accepted write starts the count over.
  for (int quietRounds = 0; quietRounds < 3;) {
    bool took = false;
    while (::write(fd, block.data(), block.size()) > 0) took = true;
    quietRounds = took ? 0 : quietRounds + 1;
    ::usleep(30'000);
  }
  ::close(fd);
}

void PtyPair::HangUp() {
  if (master_ >= 0) close(master_);
  // The -1 keeps the destructor from closing the descriptor again after an explicit hang-up.
  master_ = -1;
}

void PtyPair::Send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (errno == EAGAIN) {
      // A full line is waited on for up to 100 ms at a time and then tried again, with no overall
      // limit.
      pollfd pfd{master_, POLLOUT, 0};
      poll(&pfd, 1, 100);
    } else {
      throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
    }
  }
}

static bool ReadSome(int fd, std::string& out, int waitMs) {
  pollfd pfd{fd, POLLIN, 0};
  if (poll(&pfd, 1, waitMs) <= 0) return false;
  char buf[4096];
  const ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  // Takes the whole chunk, so Receive may return more than `count` bytes.
  out.append(buf, static_cast<size_t>(n));
  return true;
}

std::string PtyPair::Receive(size_t count, std::chrono::milliseconds timeout) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative wait would make poll block for ever.
    if (left.count() <= 0) break;
    if (!ReadSome(master_, out, static_cast<int>(left.count()))) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      usleep(1000);  // slave not open yet (EIO): try again shortly
    }
  }
  return out;
}

std::string PtyPair::ReceiveUntilQuiet(std::chrono::milliseconds quiet) {
  std::string out;
  while (ReadSome(master_, out, static_cast<int>(quiet.count()))) {
  }
  return out;
}

int PtyPair::SlaveBitsPerSecond() const {
  struct termios2 tio {};
  // On Linux the master answers this request with the slave's settings.
  if (ioctl(master_, TCGETS2, &tio) != 0) return -1;
  return static_cast<int>(tio.c_ospeed);
}

int PtyPair::SlaveInputBitsPerSecond() const {
  struct termios2 tio {};
  if (ioctl(master_, TCGETS2, &tio) != 0) return -1;
  return static_cast<int>(tio.c_ispeed);
}

PtyPair::TLineFlags PtyPair::SlaveLineFlags() const {
  struct termios2 tio {};
  ioctl(master_, TCGETS2, &tio);
  return {tio.c_iflag, tio.c_oflag, tio.c_cflag, tio.c_lflag};
}

}  // namespace vorlix::test
