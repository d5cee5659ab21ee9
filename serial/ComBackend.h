// TComBackend: the platform's side of a serial port. One backend per
// operating system (posix/, win/) implements it; TComPort holds the design
// state (port name, rate) on top and is the same everywhere.
//
// Every failure throws EComPort with its situation text and the system's
// error number. A backend never shows anything and never retries.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorlix {

// The line's fixed design values. Only the rate varies.
inline constexpr int kInputQueueSize = 128;   // bytes the driver may hold for us
inline constexpr int kOutputQueueSize = 128;  // bytes queued for the line at most
inline constexpr int kWriteTimeoutPerByteMs = 100;
inline constexpr int kWriteTimeoutConstantMs = 1000;
inline constexpr int kWaitSliceMs = 20;  // a waiting write looks again at least this often

// How long a write of `bytes` bytes may wait for the line to take them: the
// line's write time-out (100 ms a byte plus 1000 ms). The port's waiting
// writes and the transfer engine both judge by it.
constexpr std::chrono::milliseconds WriteTimeout(std::size_t bytes) {
  return std::chrono::milliseconds(kWriteTimeoutConstantMs +
                                   kWriteTimeoutPerByteMs * static_cast<long long>(bytes));
}

class TComBackend {
 public:
  virtual ~TComBackend() = default;

  // Opens `port` for exclusive use: 8 data bits, no parity, 1 stop bit, no
  // flow control, DTR and RTS inactive, reads that return at once. When it
  // fails after the device was acquired, the device is released again.
  virtual void Open(const std::string& port, int bitsPerSecond) = 0;
  // Discards what is still queued and releases the device. No-op when closed.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Applies a new rate to the open line ("SetCommState function failed").
  virtual void SetBitsPerSecond(int bitsPerSecond) = 0;
  // Hands the driver as many of the `size` bytes as it takes now, without
  // waiting, each ahead of any queued output (Windows: one TransmitCommChar
  // per byte), never more than kOutputQueueSize queued; returns how many it
  // took (0: no room now, try again later). Throws EComPort for
  // `situation` when the driver refuses for good (a device gone away).
  virtual size_t TryTransmit(const char* data, size_t size, const char* situation) = 0;
  // Bytes handed over but still queued in the driver; 0 where the driver
  // does not count them (pseudo-terminals, many USB adapters).
  virtual int OutputQueued() const = 0;
  // Returns what has arrived without waiting. When the device has gone away
  // (hang-up), releases it, sets `hungUp` and returns what was left.
  virtual std::string ReadAvailable(bool& hungUp) = 0;
  // A descriptor that becomes readable when data or a hang-up waits, or -1
  // when closed (POSIX); backends that watch on a thread return -1.
  virtual int PollHandle() const = 0;
  // For backends that watch the line on a thread of their own (PollHandle()
  // -1): `handler` is called on that thread whenever received data waits or
  // the device has gone away, and must only get the UI thread to call
  // ReadAvailable(). It stays set across Close() and Open(); once the setter
  // returns, the previous handler is not running and is never called again.
  // Backends with a descriptor to poll never call it.
  virtual void SetDataWaitingHandler(std::function<void()> handler) { static_cast<void>(handler); }
};

// The system's error number for an operation on a port that is not open
// (EBADF on POSIX, ERROR_INVALID_HANDLE on Windows).
int NotOpenErrorCode();

// The system's error number for a write the line did not take within its
// time-out (ETIMEDOUT on POSIX, ERROR_COUNTER_TIMEOUT on Windows).
int TimeoutErrorCode();

// The backend of the platform this program runs on.
std::unique_ptr<TComBackend> CreatePlatformComBackend();

// The names of the serial ports the system reports, sorted ignoring letter
// case. Throws EComPort "Registry error" when the list cannot be read.
std::vector<std::string> EnumComPorts();

// The design's port name ("COM1") in this platform's naming.
std::string DefaultComPortName();

}  // namespace vorlix
