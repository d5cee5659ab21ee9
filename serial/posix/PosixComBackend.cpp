// The POSIX serial backend: a tty opened non-blocking for exclusive use.
//
// Exclusive use takes two locks: TIOCEXCL (refuses further opens, except by
// root) and an flock() on the device (also holds against root, as tests and
// CI run). Writes never wait: TryTransmit hands over what fits below
// kOutputQueueSize bytes queued in the driver (TIOCOUTQ) and what the
// driver takes at once (a pseudo-terminal reports nothing queued and pushes
// back with EAGAIN when its buffer is full); the caller decides how long to
// wait for the rest (TComPort, the transfer engine).
#include "serial/posix/PosixComBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "serial/posix/PosixLine.h"

namespace vorlix {

namespace {

constexpr size_t kMaxChunk = 64 * 1024;  // one delivery at most, so a flood cannot starve the UI

std::string DevicePath(const std::string& port) { return "/dev/" + port; }

class TPosixComBackend final : public TComBackend {
 public:
  explicit TPosixComBackend(posix::TLineDriverFactory lineDriver)
      : lineDriver_(std::move(lineDriver)) {}
  ~TPosixComBackend() override { Close(); }

  void Open(const std::string& port, int bitsPerSecond) override {
    device_ = DevicePath(port);
    fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) RaiseComPortError(kErrOpen, errno, device_);
    // The kernel raises DTR and RTS on open; they go down first thing.
    if (const int err = DropModemLines()) FailOpen(kErrSetState, err);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
      FailOpen(kErrOpen, errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(fd_, TIOCEXCL) != 0) FailOpen(kErrOpen, errno);
    exclusive_ = true;
    SetRate(bitsPerSecond, false);
  }

  void Close() override {
    if (fd_ < 0) return;
    Discard();
    Release();
  }

  bool IsOpen() const override { return fd_ >= 0; }

  void SetBitsPerSecond(int bitsPerSecond) override { SetRate(bitsPerSecond, true); }

  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    if (fd_ < 0) RaiseComPortError(situation, NotOpenErrorCode());
    const int queued = OutputQueued();
    if (queued >= kOutputQueueSize || size == 0) return 0;
    const size_t room = static_cast<size_t>(kOutputQueueSize - queued);
    for (;;) {
      const ssize_t n = ::write(fd_, data, std::min(room, size));
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EAGAIN) return 0;
      if (errno != EINTR) RaiseComPortError(situation, errno, device_);
    }
  }

  // Bytes queued in the driver (a pseudo-terminal reports none).
  int OutputQueued() const override {
    int queued = 0;
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0) queued = 0;
    return queued;
  }

  std::string ReadAvailable(bool& hungUp) override {
    std::string chunk;
    hungUp = false;
    char buf[4096];
    while (fd_ >= 0 && chunk.size() < kMaxChunk) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        chunk.append(buf, static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        hungUp = (n < 0 && errno != EAGAIN) || (n == 0 && LineHungUp());
        break;
      }
    }
    if (hungUp) Release();
    return chunk;
  }

  int PollHandle() const override { return fd_; }

 private:
  [[noreturn]] void FailOpen(const char* situation, int err, const std::string& reason = {}) {
    Release();
    RaiseComPortError(situation, err, device_, reason);
  }

  // Sets the line's rate, checked against what the hardware runs (see
  // PosixLine.h). A rate the line cannot run leaves a known state: on open
  // the device is released and the port stays closed; on an open line the
  // rate it ran before is set again and the port stays open at it (when
  // even that fails, the device is released). Either way "SetCommState
  // function failed" names both rates in its reason.
  void SetRate(int bitsPerSecond, bool lineOpen) {
    const auto driver = lineDriver_(fd_);
    const posix::TLineRate rate = posix::SetLineRate(*driver, bitsPerSecond);
    if (rate.error == 0) {
      bitsPerSecond_ = bitsPerSecond;
      return;
    }
    std::string reason =
        rate.error == EINVAL ? posix::RateRefusedReason(bitsPerSecond, rate.runsAt) : std::string();
    if (!lineOpen || posix::SetLineRate(*driver, bitsPerSecond_).error != 0)
      FailOpen(kErrSetState, rate.error, reason);
    if (!reason.empty()) reason += " " + posix::RateKeptReason(bitsPerSecond_);
    RaiseComPortError(kErrSetState, rate.error, device_, reason);
  }

  // Gives the device back. The exclusive mode belongs to the tty, not to our
  // descriptor, and outlives it where the tty stays (a pseudo-terminal whose
  // master lives on): clear it, or the next open by an ordinary user fails.
  // Only a mode we set is cleared: an open that failed because another
  // program holds the device leaves that program's mode alone. The flock
  // goes with the descriptor.
  void Release() {
    if (fd_ < 0) return;
    if (exclusive_) ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    exclusive_ = false;
  }

  // Discards what is queued in either direction. A device that has gone
  // away refuses; there is nothing left to discard then.
  void Discard() { ::tcflush(fd_, TCIOFLUSH); }

  // DTR and RTS held inactive. A pseudo-terminal has no modem lines and
  // answers ENOTTY, which is the one refusal that is fine.
  int DropModemLines() {
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd_, TIOCMBIC, &lines) == 0 || errno == ENOTTY) return 0;
    return errno;
  }

  // A read of 0 bytes means "nothing there" in raw mode; only poll() tells
  // whether the device has hung up.
  bool LineHungUp() const {
    pollfd pfd{fd_, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  posix::TLineDriverFactory lineDriver_;
  int fd_ = -1;
  std::string device_;        // the path of the device opened last, for error details
  bool exclusive_ = false;    // we set the tty's exclusive mode
  int bitsPerSecond_ = 9600;  // the rate the line runs at, kept when a new one is refused
};

}  // namespace

int NotOpenErrorCode() { return EBADF; }

int TimeoutErrorCode() { return ETIMEDOUT; }

std::unique_ptr<TComBackend> CreatePlatformComBackend() {
  return posix::CreatePosixComBackend(posix::TtyLineDriver);
}

std::unique_ptr<TComBackend> posix::CreatePosixComBackend(TLineDriverFactory lineDriver) {
  return std::make_unique<TPosixComBackend>(std::move(lineDriver));
}

std::string DefaultComPortName() { return "ttyS0"; }

}  // namespace vorlix
