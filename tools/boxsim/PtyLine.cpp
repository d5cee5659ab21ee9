/*
 * Holds the master end of a pseudo-terminal and moves bytes through it, reading the slave's line
 * rate from the same descriptor. Construction makes the line raw through the master, then opens
 * and closes the slave once. HangUp sets the descriptor to -1, which the probe, read, write and
 * rate methods test first, so they then report a closed peer, no bytes or the fallback.
 */
#include "boxsim/PtyLine.h"

// termios2 (arbitrary rates) comes from the kernel's header, which cannot be
// mixed with <termios.h>; this file uses only the former.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "tools/pty/RawPty.h"

namespace vorlix::boxsim {

namespace {

constexpr std::array<std::pair<unsigned, int>, 31> kStandardRates = {{
    {B0, 0},
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B230400, 230400},
    {B460800, 460800},
    {B500000, 500000},
    {B576000, 576000},
    {B921600, 921600},
    {B1000000, 1000000},
    {B1152000, 1152000},
    {B1500000, 1500000},
    {B2000000, 2000000},
    {B2500000, 2500000},
    {B3000000, 3000000},
    {B3500000, 3500000},
    {B4000000, 4000000},
}};

// Must directly follow the failed call, since another system call in between may overwrite errno.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

void MakeLineRaw(int fd, int rate) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) ThrowErrno("TCGETS2");
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  // Replaces the old flags whole: without PARENB and CSTOPB there is no parity and one stop bit,
  // and BOTHER makes the kernel take the rate from the two speed fields.
  tio.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
  tio.c_ispeed = static_cast<speed_t>(rate);
  tio.c_ospeed = static_cast<speed_t>(rate);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (ioctl(fd, TCSETS2, &tio) != 0) ThrowErrno("TCSETS2");
}

// B9600 in the CBAUD bits gives 9600 from the table, whatever ospeed holds; BOTHER with ospeed
// 250000 gives 250000. A code that the table lacks falls back to ospeed.
int LineRateFromTermios(unsigned cflag, unsigned ospeed) {
  const unsigned code = cflag & CBAUD;
  if (code == BOTHER) return static_cast<int>(ospeed);
  for (const auto& [standard, rate] : kStandardRates) {
    if (standard == code) return rate;
  }
  return static_cast<int>(ospeed);
}

TPtyLine::TPtyLine(int initialRate) {
  pty::TRawPty pty = pty::OpenRawPty();
  master_ = pty.master;
  slavePath_ = std::move(pty.slavePath);
  try {
    MakeLineRaw(master_, initialRate);
    const int slave = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) ThrowErrno("open slave");
    close(slave);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the master is closed here.
    HangUp();
    throw;
  }
}

TPtyLine::~TPtyLine() { HangUp(); }

int TPtyLine::SlaveRate(int fallback) const {
  struct termios2 tio {};
  if (master_ < 0 || ioctl(master_, TCGETS2, &tio) != 0) return fallback;
  return LineRateFromTermios(tio.c_cflag, tio.c_ospeed);
}

TPtyLine::TProbe TPtyLine::Probe() const {
  pollfd pfd{master_, POLLIN, 0};
  // poll ignores a negative descriptor and would report no hang-up, so a closed master is tested
  // first.
  if (master_ < 0 || poll(&pfd, 1, 0) < 0) return {false, true};
  return {(pfd.revents & POLLIN) != 0, (pfd.revents & POLLHUP) != 0};
}

std::size_t TPtyLine::Read(char* buffer, std::size_t max) {
  if (master_ < 0 || max == 0) return 0;
  const ssize_t n = read(master_, buffer, max);
  return n > 0 ? static_cast<std::size_t>(n) : 0;  // EAGAIN, or EIO without a peer
}

std::size_t TPtyLine::Write(std::string_view bytes) {
  if (master_ < 0 || bytes.empty()) return 0;
  const ssize_t n = write(master_, bytes.data(), bytes.size());
  return n > 0 ? static_cast<std::size_t>(n) : 0;  // EAGAIN: the slave's buffer is full
}

void TPtyLine::HangUp() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor's later call from closing a descriptor number that has since been reused.
  master_ = -1;
}

}  // namespace vorlix::boxsim
