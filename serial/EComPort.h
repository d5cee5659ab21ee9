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
  EComPort(const std::string& situation, int code);
  // The operating system's error number the text carries.
  int Code() const { return code_; }

 private:
  int code_;
};

// EAbort: an operation given up on purpose (the window is closing). It
// carries no error: the application shows nothing for it.
class EAbort : public std::exception {
 public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

// Throws EComPort for `situation` with error number `code`.
[[noreturn]] void RaiseComPortError(const char* situation, int code);

}  // namespace vorlix
