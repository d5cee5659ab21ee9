#include "serial/posix/PosixLine.h"

// <asm/termbits.h> carries termios2 and cannot be mixed with <termios.h>,
// so this file is the only one that sets line parameters.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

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

}  // namespace

int ConfigureLine(int fd, int bitsPerSecond) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  MakeRaw8N1(tio);
  const unsigned int code = RateCode(bitsPerSecond);
  tio.c_cflag |= code;
  tio.c_ispeed = static_cast<speed_t>(bitsPerSecond);
  tio.c_ospeed = static_cast<speed_t>(bitsPerSecond);
  if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
  return 0;
}

int LineBitsPerSecond(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
  return static_cast<int>(tio.c_ospeed);
}

}  // namespace vorlix::posix
