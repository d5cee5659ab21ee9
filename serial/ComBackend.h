// TComBackend: the platform's side of a serial port. One backend per
// operating system (posix/, win/) implements it; TComPort holds the design
// state (port name, rate) on top and is the same everywhere.
//
// Every failure throws EComPort with its situation text and the system's
// error number. A backend never shows anything and never retries.
#pragma once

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
inline constexpr int kWaitSliceMs = 20;  // a waiting write asks the wait handler this often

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
  // Hands one byte to the driver, waiting for room within the write time-out
  // ("TransmitCommChar function failed"; EBADF-style code when closed).
  virtual void TransmitChar(char c) = 0;
  // Writes all bytes, waiting until the driver has taken them
  // ("WriteFile function failed").
  virtual void Write(const std::string& bytes) = 0;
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

  // Called on the caller's thread about every kWaitSliceMs while a write or
  // an immediate character waits for the line to take its bytes (within
  // the write time-out). Returning false gives the operation up: it throws
  // EAbort. The handler may run other code of the program (process window
  // events), which may close the port: the waiting operation then fails as
  // on a closed port. Without a handler the operation just waits.
  void SetWaitHandler(std::function<bool()> handler) { waitHandler_ = std::move(handler); }

 protected:
  // Asks the wait handler whether to keep waiting.
  bool KeepWaiting() { return !waitHandler_ || waitHandler_(); }

 private:
  std::function<bool()> waitHandler_;
};

// The system's error number for an operation on a port that is not open
// (EBADF on POSIX, ERROR_INVALID_HANDLE on Windows).
int NotOpenErrorCode();

// The backend of the platform this program runs on.
std::unique_ptr<TComBackend> CreatePlatformComBackend();

// The names of the serial ports the system reports, sorted ignoring letter
// case. Throws EComPort "Registry error" when the list cannot be read.
std::vector<std::string> EnumComPorts();

// The design's port name ("COM1") in this platform's naming.
std::string DefaultComPortName();

}  // namespace vorlix
