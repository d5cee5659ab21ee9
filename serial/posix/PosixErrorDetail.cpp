// The detail of a port error on POSIX: the device and strerror's words for
// the error number (in the user's language where the C library has it),
// and for a refused permission how Linux distributions grant serial ports.
#include <cerrno>
#include <cstring>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"

namespace vorlix {

namespace {

// The device nodes of serial ports belong to the group "dialout"; a new
// group membership holds only for sessions started after it was granted.
constexpr char kPermissionRemedy[] =
    "Dieser Benutzer darf den Port nicht öffnen. Abhilfe: den Benutzer in die Gruppe "
    "\xE2\x80\x9E"
    "dialout\xE2\x80\x9C aufnehmen (sudo usermod -aG dialout BENUTZERNAME) und "
    "sich danach neu anmelden.";

std::string Reason(int code) {
  char buffer[256];
  return ::strerror_r(code, buffer, sizeof buffer);  // the GNU variant: returns the text
}

}  // namespace

std::string ComPortErrorDetail(const EComPort& error) {
  if (error.Device().empty() && error.Code() == NotOpenErrorCode()) return kNotOpenDetail;
  std::string detail = error.Device().empty() ? std::string() : error.Device() + ": ";
  detail += error.Reason().empty() ? Reason(error.Code()) : error.Reason();
  if (error.Code() == EACCES || error.Code() == EPERM) {
    detail += "\n\n";
    detail += kPermissionRemedy;
  }
  return detail;
}

}  // namespace vorlix
