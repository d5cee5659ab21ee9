#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/ImageFile.h"

namespace vorlix {

namespace {

std::string FOpenErrorText(const std::string& fileName, const std::string& reason) {
  return "Datei " + fileName + " kann nicht geöffnet werden. " + reason;
}

}  // namespace

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(FOpenErrorText(fileName, reason)) {}

EReadError::EReadError() : std::runtime_error("Stream-Lesefehler") {}

TImageFile::TImageFile(const std::string& fileName) {
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  int err = fd_ < 0 ? errno : 0;
  if (err == 0 && ::flock(fd_, LOCK_SH | LOCK_NB) != 0) err = errno;
  if (err == 0 && ::fstat(fd_, &st) != 0) err = errno;
  if (err == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
  if (err != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw EFOpenError(fileName, std::strerror(err));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

TImageFile::~TImageFile() { ::close(fd_); }

size_t TImageFile::ReadChunk(char* data, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

}  // namespace vorlix
