// The detail of a port error on Windows: the system's message for the
// error number, as FormatMessage gives it in the user's language (for a
// port that is not open, the same words as on every platform).
#include <windows.h>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "text/WinText.h"

namespace vorlix {

std::string ComPortErrorDetail(const EComPort& error) {
  if (error.Device().empty() && error.Code() == NotOpenErrorCode()) return kNotOpenDetail;
  const std::string reason = error.Reason().empty()
                                 ? win::SystemErrorText(static_cast<unsigned long>(error.Code()))
                                 : error.Reason();
  if (error.Device().empty()) return reason;
  return error.Device() + ": " + reason;
}

}  // namespace vorlix
