// The port contract: what TComPort promises the same way on every platform,
// tested once (PortContractTest.cpp) against each platform's backend. Each
// platform's test program supplies the box's end of the line through
// CreatePortBox (PosixPortBox.cpp: a pseudo-terminal; tests/win/WinPortBox.cpp:
// the pseudo-terminal that Wine maps as a COM port, played by the harness).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "serial/EComPort.h"
#include "serial/TComPort.h"

namespace vorlix::test {

// Calls `action` and returns the text of the EComPort it raises ("" if none).
template <typename F>
std::string ComErrorOf(F&& action) {
  try {
    action();
  } catch (const EComPort& error) {
    return error.what();
  }
  return "";
}

// The line's settings as the box's side sees them: rates in bits per second
// and the Linux termios flags (tests/serial/LinuxTermios.h).
struct TBoxLineState {
  int outputBitsPerSecond;
  int inputBitsPerSecond;
  unsigned int cflag, iflag, oflag, lflag;
};

// The box's end of a fresh line for one test.
class TPortBox {
 public:
  virtual ~TPortBox() = default;

  // The name a TComPort opens to reach the box.
  virtual std::string PortName() const = 0;
  // A port name that reaches no device ("Unable to open com port", code 2).
  virtual std::string MissingPortName() const = 0;
  // The system's number for sending on a closed port (EBADF, or Windows's
  // ERROR_INVALID_HANDLE).
  virtual int ClosedPortCode() const = 0;
  // The rate the box's side shows when the port sets `bitsPerSecond`.
  virtual int DeviceRate(int bitsPerSecond) const = 0;
  // False for a rate the hardware cannot run (a 16550 asked for 128000):
  // the port refuses it with "SetCommState function failed".
  virtual bool RunsRate(int bitsPerSecond) const {
    static_cast<void>(bitsPerSecond);
    return true;
  }

  virtual TBoxLineState Line() = 0;
  // The box sends `bytes`.
  virtual void Send(const std::string& bytes) = 0;
  // What the port sent: `count` bytes, or fewer when `timeoutMs` ran out.
  virtual std::string Receive(std::size_t count, int timeoutMs) = 0;
  // What `port` receives, pumped as the window pumps it, until `count`
  // bytes arrived or `timeoutMs` passed.
  virtual std::string ReceiveAtPort(TComPort& port, std::size_t count, int timeoutMs) = 0;
};

// The box's end of a line on this platform.
std::unique_ptr<TPortBox> CreatePortBox();

}  // namespace vorlix::test
