// Line settings of an open POSIX tty through the kernel's termios2
// interface, so every rate of the list (including 14400, 56000, 128000 and
// 256000, which have no classic Bxxx constant) is applied for real.
//
// A driver may accept a rate without running it: the 8250/16550 driver
// answers "done" to a rate its clock cannot divide to and keeps the old one
// (it shows in the settings read back), and it divides to the nearest rate
// it can (56000 becomes 57600), which the settings read back do not show;
// the ftdi_sio driver takes a rate below its chips' lowest and overflows
// the divisor.
// So a rate counts as set only when the rate the hardware runs at, as far
// as the driver lets us know it, is within kRateTolerance of the one asked
// for; TLineDriver is the seam that lets tests play such drivers.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vorlix::posix {

// How far the rate on the line may be off the rate asked for. A receiver
// that samples each bit in its middle (16 samples a bit) drifts out of the
// last bit of a 10-bit frame at about 4.5 % between the two ends; the usual
// rule gives each end half of that. A 16550 asked for 56000 runs 57600,
// 2.9 % off: the box at the other end may be off the other way by as much,
// so that is a rate this line cannot run, not one it runs.
inline constexpr double kRateTolerance = 0.02;

// The driver of one open tty: what is asked of it and what it tells.
class TLineDriver {
 public:
  virtual ~TLineDriver() = default;
  // Raw 8N1, no flow control, at `bitsPerSecond` (TCSETS2); 0 or the errno
  // of the refusal.
  virtual int Configure(int bitsPerSecond) = 0;
  // The output rate the driver reports after it (TCGETS2), or -1.
  virtual int ReportedRate() = 0;
  // For a UART that divides a base rate (its clock / 16) by a whole number,
  // as the 8250 family does: that base rate (TIOCGSERIAL). 0 when the
  // driver reports none (USB adapters, pseudo-terminals).
  virtual int UartBaseRate() = 0;
  // The lowest rate the chip can divide to, or 0 when the driver does not
  // say. The ftdi_sio driver takes any rate and overflows the divisor of a
  // rate below its chips' lowest (an FT232 asked for 110 runs 275).
  virtual int LowestRate() { return 0; }
};

// The lowest rate of the FTDI chips: their 3 MHz base divided by the
// largest divisor, 16383 and 7/8 (183.1 baud).
inline constexpr int kFtdiLowestRate = 184;

// The driver of the tty open on `fd` (not owned).
std::unique_ptr<TLineDriver> TtyLineDriver(int fd);

// Makes the driver of the tty open on a descriptor; TtyLineDriver in the
// program, fakes in tests.
using TLineDriverFactory = std::function<std::unique_ptr<TLineDriver>(int fd)>;

// The outcome of SetLineRate: error 0 when the line runs the rate; else the
// driver's errno, or EINVAL when the hardware runs another rate (`runsAt`,
// 0 when not known).
struct TLineRate {
  int error = 0;
  int runsAt = 0;
};

// Puts the line into raw 8N1 mode with no flow control, no NUL stripping,
// no character translation and reads that return at once, at
// `bitsPerSecond`, and checks that the hardware runs that rate.
TLineRate SetLineRate(TLineDriver& driver, int bitsPerSecond);

// The user's words for a rate the hardware does not run: the rate asked for
// and the one it runs at (German, as the program's own texts).
std::string RateRefusedReason(int bitsPerSecond, int runsAt);

// The user's words for the rate an open line keeps after a refused change.
std::string RateKeptReason(int bitsPerSecond);

// The output rate the line runs at, or -1 when it cannot be read.
int LineBitsPerSecond(int fd);

}  // namespace vorlix::posix
