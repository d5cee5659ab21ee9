// TPtyLine: the serial line as a pseudo-terminal. The simulator holds the
// master; the program under test opens the slave as its serial port.
//
// The slave's settings are raw from the start (no echo, no CR/NL mapping,
// no output processing, 8 data bits, CLOCAL) at the initial rate, so no
// byte is altered before the program applies its own. The slave is opened
// and closed once at creation: from then on the master reports a hang-up
// whenever no one holds the slave, which is how the box sees the PC open
// and close its port. The master is non-blocking.
//
// The slave's rate is read from the master (TCGETS2 on a pty master returns
// the slave's termios), whether it was set with a standard Bxxx code or as
// BOTHER with an arbitrary rate.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorlix::boxsim {

// The rate in bits/s that a termios2 c_cflag / c_ospeed pair describes.
int LineRateFromTermios(unsigned cflag, unsigned ospeed);

// Puts the line of `fd` (a slave, or its master, which sets the slave's
// settings) into raw 8N1 mode at `rate`: no echo, no CR/NL mapping, no
// output processing, CLOCAL, blocking reads of at least one byte.
// Throws std::system_error when the tty refuses.
void MakeLineRaw(int fd, int rate);

class TPtyLine {
 public:
  // Throws std::system_error when no pty can be had.
  explicit TPtyLine(int initialRate);
  ~TPtyLine();
  TPtyLine(const TPtyLine&) = delete;
  TPtyLine& operator=(const TPtyLine&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  bool IsOpen() const { return master_ >= 0; }

  // The slave's current output rate; `fallback` when it cannot be read.
  int SlaveRate(int fallback) const;

  struct TProbe {
    bool readable = false;    // received bytes wait in the pty
    bool peerClosed = false;  // no one holds the slave
  };
  TProbe Probe() const;

  // Reads at most `max` bytes; 0 when none are there (or no peer).
  std::size_t Read(char* buffer, std::size_t max);
  // Writes what the pty takes now; returns that count (0: full).
  std::size_t Write(std::string_view bytes);

  // Closes the master: the program's port sees a hang-up, as when a USB
  // adapter is pulled.
  void HangUp();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace vorlix::boxsim
