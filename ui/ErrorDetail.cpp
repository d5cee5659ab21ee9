/*
 * Picks port errors out by their dynamic type; others give an empty string.
 */
#include "ui/ErrorDetail.h"

#include "serial/EComPort.h"

namespace vorlix {

std::string ErrorDetailOf(const std::exception& error) {
  if (const auto* port = dynamic_cast<const EComPort*>(&error)) return ComPortErrorDetail(*port);
  return {};
}

}  // namespace vorlix
