#include "serial/posix/PosixLine.h"

// <asm/termbits.h> carries termios2 and cannot be mixed with <termios.h>,
// so this file is the only one that sets line parameters.
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorlix::posix {

namespace {

struct TClassicRate {
  int bitsPerSecond;
  unsigned int code;
};

// Rates with a classic constant keep it, so older tools reading the line
// see the usual value; all others go through BOTHER.
constexpr TClassicRate kClassicRates[] = {
    {110, B110},     {300, B300},     {600, B600},       {1200, B1200},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

unsigned int RateCode(int bitsPerSecond) {
  for (const auto& rate : kClassicRates) {
    if (rate.bitsPerSecond == bitsPerSecond) return rate.code;
  }
  return BOTHER;
}

void MakeRaw8N1(struct termios2& tio) {
  tio.c_iflag = IGNBRK;                // no parity checks, no CR/NL mapping, no XON/XOFF
  tio.c_oflag = 0;                     // bytes go out as they are
  tio.c_lflag = 0;                     // no echo, no canonical mode, no signals
  tio.c_cflag = CS8 | CREAD | CLOCAL;  // 8N1, no RTS/CTS, no hang-up on close
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
}

class TTtyLineDriver final : public TLineDriver {
 public:
  explicit TTtyLineDriver(int fd) : fd_(fd) {}

  int Configure(int bitsPerSecond) override {
    struct termios2 tio {};
    if (ioctl(fd_, TCGETS2, &tio) != 0) return errno;
    MakeRaw8N1(tio);
    tio.c_cflag |= RateCode(bitsPerSecond);
    tio.c_ispeed = static_cast<speed_t>(bitsPerSecond);
    tio.c_ospeed = static_cast<speed_t>(bitsPerSecond);
    if (ioctl(fd_, TCSETS2, &tio) != 0) return errno;
    return 0;
  }

  int ReportedRate() override { return LineBitsPerSecond(fd_); }

  // The 8250 driver reports its chip's type; USB adapters report none
  // (PORT_UNKNOWN) and pseudo-terminals refuse the request.
  // The driver behind the tty, from sysfs by the device number.
  int LowestRate() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return 0;
    char link[128];
    std::snprintf(link, sizeof link, "/sys/dev/char/%u:%u/device/driver", major(st.st_rdev),
                  minor(st.st_rdev));
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : target, "ftdi_sio") == 0 ? kFtdiLowestRate
                                                                               : 0;
  }

  int UartBaseRate() override {
    struct serial_struct serial {};
    if (ioctl(fd_, TIOCGSERIAL, &serial) != 0) return 0;
    if (serial.type == PORT_UNKNOWN || serial.baud_base <= 0) return 0;
    return serial.baud_base;
  }

 private:
  int fd_;
};

bool WithinTolerance(int runsAt, int bitsPerSecond) {
  return std::abs(runsAt - bitsPerSecond) <= kRateTolerance * bitsPerSecond;
}

// The rate a UART with base rate `base` runs when asked for `bitsPerSecond`:
// the driver divides by the nearest whole number (at least 1).
int DividedRate(int base, int bitsPerSecond) {
  const long divisor = std::max(1L, std::lround(static_cast<double>(base) / bitsPerSecond));
  return static_cast<int>(base / divisor);
}

}  // namespace

std::unique_ptr<TLineDriver> TtyLineDriver(int fd) { return std::make_unique<TTtyLineDriver>(fd); }

// What the chip is known not to run is refused before the line is touched;
// what the driver does not say in advance shows in the settings read back.
TLineRate SetLineRate(TLineDriver& driver, int bitsPerSecond) {
  if (bitsPerSecond < driver.LowestRate()) return {EINVAL, 0};
  // Above its base a UART's driver keeps the old rate; the read-back shows it.
  if (const int base = driver.UartBaseRate(); base > 0 && bitsPerSecond <= base) {
    const int divided = DividedRate(base, bitsPerSecond);
    if (!WithinTolerance(divided, bitsPerSecond)) return {EINVAL, divided};
  }
  if (const int err = driver.Configure(bitsPerSecond)) return {err, 0};
  const int reported = driver.ReportedRate();
  if (reported < 0) return {errno != 0 ? errno : EIO, 0};
  if (!WithinTolerance(reported, bitsPerSecond)) return {EINVAL, reported};
  return {};
}

std::string RateRefusedReason(int bitsPerSecond, int runsAt) {
  char text[200];
  if (runsAt > 0) {
    std::snprintf(text, sizeof text,
                  "Die Hardware kann %d Baud nicht erzeugen; sie liefe mit %d Baud.", bitsPerSecond,
                  runsAt);
  } else {
    std::snprintf(text, sizeof text, "Die Hardware kann %d Baud nicht erzeugen.", bitsPerSecond);
  }
  return text;
}

std::string RateKeptReason(int bitsPerSecond) {
  return "Die Leitung bleibt bei " + std::to_string(bitsPerSecond) + " Baud.";
}

int LineBitsPerSecond(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
  return static_cast<int>(tio.c_ospeed);
}

}  // namespace vorlix::posix
