/*
 * Composes the port error's whole text once, at construction, and throws it through a single
 * helper.
 */
#include "serial/EComPort.h"

namespace vorlix {

static std::string ComPortErrorText(const std::string& situation, int code) {
  // "Registry error" with code 5 becomes "Registry error (win error code: 5)".
  return situation + " (win error code: " + std::to_string(code) + ")";
}

EComPort::EComPort(const std::string& situation, int code, std::string device, std::string reason)
    : std::runtime_error(ComPortErrorText(situation, code)),
      situation_(situation),
      code_(code),
      device_(std::move(device)),
      reason_(std::move(reason)) {}

void RaiseComPortError(const char* situation, int code, const std::string& device,
                       const std::string& reason) {
  throw EComPort(situation, code, device, reason);
}

}  // namespace vorlix
