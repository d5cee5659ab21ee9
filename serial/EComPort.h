// EComPort: the error of the serial port. Its text is final and ready to
// show: the situation's English text followed by " (win error code: %d)"
// filled with the operating system's error number (errno on POSIX,
// GetLastError() on Windows).
#pragma once

#include <stdexcept>
#include <string>

namespace vorlix {

// The situation texts, one per failing port operation.
inline constexpr char kErrOpen[] = "Unable to open com port";
inline constexpr char kErrSetupComm[] = "SetupComm function failed";
inline constexpr char kErrSetState[] = "SetCommState function failed";
inline constexpr char kErrTimeouts[] = "SetCommTimeouts failed";
inline constexpr char kErrTransmit[] = "TransmitCommChar function failed";
inline constexpr char kErrWrite[] = "WriteFile function failed";
inline constexpr char kErrRegistry[] = "Registry error";

class EComPort : public std::runtime_error {
 public:
  EComPort(const std::string& situation, int code, std::string device = {},
           std::string reason = {});
  // The operating system's error number the text carries.
  int Code() const { return code_; }
  // The situation's text alone ("TransmitCommChar function failed").
  const std::string& Situation() const { return situation_; }
  // The device the failing operation was about ("/dev/ttyUSB0"), or "" when
  // there was none (a port that is not open).
  const std::string& Device() const { return device_; }
  // The reason in words where the error number alone would mislead (a rate
  // the hardware cannot run is no "invalid argument" to the user); "" when
  // the system's words for Code() say it.
  const std::string& Reason() const { return reason_; }

 private:
  std::string situation_;
  int code_;
  std::string device_;
  std::string reason_;
};

// Throws EComPort for `situation` with error number `code`, about `device`,
// with `reason` in words when the number alone does not say it.
[[noreturn]] void RaiseComPortError(const char* situation, int code, const std::string& device = {},
                                    const std::string& reason = {});

// What helps the user beyond the error's text, in UTF-8 and the system's
// words: the device and the reason for the error number ("/dev/ttyUSB0:
// Permission denied"), or the error's own Reason() when it has one, and for
// a refused permission the usual remedy.
std::string ComPortErrorDetail(const EComPort& error);

// The detail of an operation on a port that is not open, on every platform
// (the system's words for its error number would say "bad file descriptor"
// or "invalid handle").
inline constexpr char kNotOpenDetail[] = "Der Port ist nicht geöffnet.";

}  // namespace vorlix
