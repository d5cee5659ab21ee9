#include "serial/EComPort.h"

namespace vorlix {

static std::string ComPortErrorText(const std::string& situation, int code) {
  return situation + " (win error code: " + std::to_string(code) + ")";
}

EComPort::EComPort(const std::string& situation, int code, std::string device)
    : std::runtime_error(ComPortErrorText(situation, code)),
      code_(code),
      device_(std::move(device)) {}

void RaiseComPortError(const char* situation, int code, const std::string& device) {
  throw EComPort(situation, code, device);
}

}  // namespace vorlix
