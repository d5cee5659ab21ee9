#include "serial/EComPort.h"

namespace vorlix {

static std::string ComPortErrorText(const std::string& situation, int code) {
  return situation + " (win error code: " + std::to_string(code) + ")";
}

EComPort::EComPort(const std::string& situation, int code)
    : std::runtime_error(ComPortErrorText(situation, code)), code_(code) {}

void RaiseComPortError(const char* situation, int code) { throw EComPort(situation, code); }

}  // namespace vorlix
