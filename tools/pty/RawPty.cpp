#include "tools/pty/RawPty.h"

// termios2 comes from the kernel's header, which cannot be mixed with
// <termios.h>; this file uses only the former.
#include <asm/termbits.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vorlix::pty {

namespace {

[[noreturn]] void Fail(int master, const char* what) {
  const int error = errno;
  if (master >= 0) close(master);
  throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

TRawPty OpenRawPty() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) Fail(master, "posix_openpt");
  if (grantpt(master) != 0 || unlockpt(master) != 0) Fail(master, "unlockpt");
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) Fail(master, "ptsname_r");
  struct termios2 tio {};  // the master sets the slave's settings
  if (ioctl(master, TCGETS2, &tio) != 0) Fail(master, "TCGETS2");
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  if (ioctl(master, TCSETS2, &tio) != 0) Fail(master, "TCSETS2");
  return {master, name};
}

}  // namespace vorlix::pty
