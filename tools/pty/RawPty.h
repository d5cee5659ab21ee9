// OpenRawPty: the one setup of a new pseudo-terminal for everything that
// plays the box on one: the simulator (tools/boxsim), the tests' pty pair
// (tests/support) and the Windows tests' harness (tests/win/harness, a
// native project of its own that compiles RawPty.cpp as well).
//
// The master is opened read-write, non-blocking, close-on-exec and never as
// a controlling terminal, and the slave unlocked. The slave's input, output
// and local modes are made raw (no echo, no CR/NL mapping, no output
// processing, no signals), so nothing the box sends is altered before the
// program under test applies its own settings. The control modes (rate,
// character size, CLOCAL) keep the kernel's defaults, so a test sees
// whether the program set them; the simulator sets its own afterwards.
#pragma once

#include <string>

namespace vorlix::pty {

struct TRawPty {
  int master = -1;        // the caller closes it
  std::string slavePath;  // e.g. "/dev/pts/3"
};

// Throws std::system_error (with the failing call's name) when no pty can
// be had or set up; nothing stays open then.
TRawPty OpenRawPty();

}  // namespace vorlix::pty
