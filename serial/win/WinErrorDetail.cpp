// The detail of a port error on Windows: the system's message for the
// error number, as FormatMessage gives it in the user's language (for a
// port that is not open, the same words as on every platform).
#include <windows.h>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"

namespace vorlix {

namespace {

std::string Utf8(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string Reason(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::string reason = Utf8(buffer, static_cast<int>(length));
  LocalFree(buffer);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason;
}

}  // namespace

std::string ComPortErrorDetail(const EComPort& error) {
  if (error.Device().empty() && error.Code() == NotOpenErrorCode()) return kNotOpenDetail;
  const std::string reason = error.Reason().empty() ? Reason(error.Code()) : error.Reason();
  if (error.Device().empty()) return reason;
  return error.Device() + ": " + reason;
}

}  // namespace vorlix
