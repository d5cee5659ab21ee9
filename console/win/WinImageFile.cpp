// TImageFile's system calls on Windows. The file is opened for reading with
// others allowed to read but not to write, rename or delete it (the system
// enforces that share mode for as long as the file is open). Only a file on
// a disk is an image: devices, pipes and directories are refused.
// Names and texts are UTF-8 like every other text of the program: the name
// is widened for the system, and the system's reason for a failed open comes
// in the system's language, trailing blanks, line breaks and full stop
// removed (the error box ends the whole text itself).
//
// The copy of a large file is a temporary file in the user's temp folder,
// opened with no sharing (nobody else can open it) and marked temporary and
// delete-on-close: the system removes it when the handle is closed, also
// when the program dies.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "console/ImageFile.h"
#include "text/WinText.h"

namespace vorlix {

namespace {

// The system's text for error `code` without the full stop it ends with;
// empty when the system has none.
std::string SystemReason(DWORD code) {
  std::string reason = win::SystemErrorText(code);
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

std::optional<TFileStamp> StampOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(file, &info) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  return TFileStamp{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                    Ticks(info.ftLastWriteTime), basic.ChangeTime.QuadPart};
}

// 0, or the error that refuses the open `file`; ERROR_BAD_FILE_TYPE when it
// is no image (a device, a pipe, a directory).
DWORD CheckOpenFile(HANDLE file, TFileStamp& stamp) {
  if (GetFileType(file) != FILE_TYPE_DISK) return ERROR_BAD_FILE_TYPE;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return GetLastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_BAD_FILE_TYPE;
  const std::optional<TFileStamp> opened = StampOf(file);
  if (!opened) return GetLastError();
  stamp = *opened;
  return 0;
}

// Up to `size` bytes from `file`; 0 at the end or on a failure.
size_t ReadSome(HANDLE file, char* data, size_t size) {
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
  return ReadFile(file, data, want, &n, nullptr) ? n : 0;
}

bool Rewind(HANDLE file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

void TImageFile::OpenFile() {
  const HANDLE file =
      CreateFileW(win::WideFromUtf8(fileName_).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError(fileName_, SystemReason(GetLastError()));
  if (const DWORD err = CheckOpenFile(file, opened_)) {
    CloseHandle(file);
    throw EFOpenError(fileName_,
                      err == ERROR_BAD_FILE_TYPE ? kNotRegularFileReason : SystemReason(err));
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

void TImageFile::CloseFile() { CloseHandle(AsHandle(handle_)); }

size_t TImageFile::ReadChunk(char* data, size_t size) {
  return ReadSome(AsHandle(handle_), data, size);
}

bool TImageFile::RewindFile() { return Rewind(AsHandle(handle_)); }

void TImageFile::CreateCopy() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"vlx", 0, name) == 0) {
    throw EFOpenError(fileName_, SystemReason(GetLastError()));
  }
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    DeleteFileW(name);
    throw EFOpenError(fileName_, SystemReason(err));
  }
  copy_ = reinterpret_cast<std::intptr_t>(file);
}

void TImageFile::CloseCopy() { CloseHandle(AsHandle(copy_)); }

void TImageFile::WriteCopy(const char* data, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    if (!WriteFile(AsHandle(copy_), data, want, &n, nullptr) || n == 0) {
      throw EFOpenError(fileName_, SystemReason(GetLastError()));
    }
    data += n;
    size -= n;
  }
}

size_t TImageFile::ReadCopy(char* data, size_t size) {
  return ReadSome(AsHandle(copy_), data, size);
}

bool TImageFile::RewindCopy() { return Rewind(AsHandle(copy_)); }

std::optional<TFileStamp> TImageFile::StampOfHandle() const { return StampOf(AsHandle(handle_)); }

// What the name names now, looked at without reading it and without
// standing in anyone's way.
std::optional<TFileStamp> TImageFile::StampOfName() const {
  const HANDLE file = CreateFileW(win::WideFromUtf8(fileName_).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<TFileStamp> stamp = StampOf(file);
  CloseHandle(file);
  return stamp;
}

}  // namespace vorlix
