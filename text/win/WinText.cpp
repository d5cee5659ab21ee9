/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into UTF-8 messages. Both
 * conversions call the API twice, first for the needed size and then to fill a string of that
 * size; a size of zero or less gives an empty string.
 */
#include "text/WinText.h"

#include <windows.h>

namespace vorlix::win {

std::wstring WideFromUtf8(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(const wchar_t* wide, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::wstring message(text, length);
  // FormatMessageW allocated this buffer itself, so it goes back through LocalFree once the
  // message is copied.
  LocalFree(text);
  while (!message.empty() && message.back() <= L' ') message.pop_back();
  return Utf8FromWide(message.data(), static_cast<int>(message.size()));
}

}  // namespace vorlix::win
