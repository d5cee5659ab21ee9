// TImageFile on Windows. The file is opened for reading with others allowed
// to read but not to write it (the system enforces that share mode for as
// long as the file is open) and read through the buffer in large blocks.
// Names and texts are UTF-8 like every other text of the program: the name
// is widened for the system, and the system's reason for a failed open comes
// in the system's language, trailing blanks, line breaks and full stop
// removed (the error box ends the whole text itself).
//
// The handle is kept as a C runtime descriptor (TImageFile holds an int);
// closing that descriptor closes the handle.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "console/ImageFile.h"

namespace vorlix {

namespace {

std::string FOpenErrorText(const std::string& fileName, const std::string& reason) {
  return "Datei " + fileName + " kann nicht geöffnet werden. " + reason;
}

std::wstring Widen(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* wide, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The system's text for error `code`, without trailing blanks, line breaks
// and full stops; empty when the system has none.
std::string SystemReason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return {};
  std::wstring reason(text, length);
  LocalFree(text);
  while (!reason.empty() && (reason.back() <= L' ' || reason.back() == L'.')) reason.pop_back();
  return Narrow(reason.data(), static_cast<int>(reason.size()));
}

HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(FOpenErrorText(fileName, reason)) {}

EReadError::EReadError() : std::runtime_error("Stream-Lesefehler") {}

TImageFile::TImageFile(const std::string& fileName) {
  const HANDLE file =
      CreateFileW(Widen(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError(fileName, SystemReason(GetLastError()));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    const DWORD err = GetLastError();
    CloseHandle(file);
    throw EFOpenError(fileName, SystemReason(err));
  }
  fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd_ < 0) {
    CloseHandle(file);
    throw EFOpenError(fileName, SystemReason(ERROR_TOO_MANY_OPEN_FILES));
  }
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

TImageFile::~TImageFile() { _close(fd_); }

size_t TImageFile::ReadChunk(char* data, size_t size) {
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
  return ReadFile(OsHandle(fd_), data, want, &n, nullptr) ? n : 0;
}

}  // namespace vorlix
