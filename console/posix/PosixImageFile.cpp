// TImageFile's system calls on POSIX (Linux).
//
// Nothing here may wait on the file: the name is looked at first (stat) and
// anything but a regular file is refused before it is opened; the open is
// non-blocking (a FIFO or device swapped in under the name meanwhile cannot
// hold it up) and the open file is looked at again (fstat) before the
// non-blocking mode is cleared. Regular files of pseudo file systems (proc,
// sysfs and their kind: size 0, contents made up on each read) are refused
// by the file system's type. A shared advisory lock keeps out writers that
// lock too.
//
// The copy of a large file is a temporary file without a name (O_TMPFILE) in
// the temp folder ($TMPDIR, else /tmp); where the file system cannot make
// one, a named one is made (mkostemp) and its name removed at once. Either
// way the space is given back when the descriptor is closed, also when the
// program dies.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "console/ImageFile.h"

namespace vorlix {

namespace {

// File systems whose files are made up by the kernel on each read.
constexpr decltype(statfs::f_type) kConfigFsMagic = 0x62656570;  // not in every linux/magic.h
constexpr decltype(statfs::f_type) kPseudoFileSystems[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEBUGFS_MAGIC,       TRACEFS_MAGIC,
    SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, kConfigFsMagic,
    BPF_FS_MAGIC,     EFIVARFS_MAGIC,     PSTOREFS_MAGIC,
};

bool OnPseudoFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  return std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), fs.f_type) !=
         std::end(kPseudoFileSystems);
}

TFileStamp StampOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec,
          st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec};
}

// 0, or the errno that refuses the open file `fd`; -1 when it is no image.
int CheckOpenFile(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) || OnPseudoFileSystem(fd)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return errno;
  return 0;
}

// Up to `size` bytes from `fd`; 0 at the end or on a failure.
size_t ReadSome(int fd, char* data, size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

// A descriptor of a new temporary file in `dir` that no name leads to, or
// -1 with errno set.
int NamelessFile(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = dir + "/vorlix-image-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

void TImageFile::OpenFile() {
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0) throw EFOpenError(fileName_, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw EFOpenError(fileName_, kNotRegularFileReason);
  const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw EFOpenError(fileName_, std::strerror(errno));
  if (const int err = CheckOpenFile(fd, st)) {
    ::close(fd);
    throw EFOpenError(fileName_, err < 0 ? kNotRegularFileReason : std::strerror(err));
  }
  handle_ = fd;
  opened_ = StampOf(st);
}

void TImageFile::CloseFile() { ::close(static_cast<int>(handle_)); }

size_t TImageFile::ReadChunk(char* data, size_t size) {
  return ReadSome(static_cast<int>(handle_), data, size);
}

bool TImageFile::RewindFile() { return ::lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0; }

void TImageFile::CreateCopy() {
  std::error_code error;
  const std::string dir = std::filesystem::temp_directory_path(error).string();
  if (error) throw EFOpenError(fileName_, error.message());
  const int fd = NamelessFile(dir);
  if (fd < 0) throw EFOpenError(fileName_, std::strerror(errno));
  copy_ = fd;
}

void TImageFile::CloseCopy() { ::close(static_cast<int>(copy_)); }

void TImageFile::WriteCopy(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(static_cast<int>(copy_), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EFOpenError(fileName_, std::strerror(n < 0 ? errno : ENOSPC));
    data += n;
    size -= static_cast<size_t>(n);
  }
}

size_t TImageFile::ReadCopy(char* data, size_t size) {
  return ReadSome(static_cast<int>(copy_), data, size);
}

bool TImageFile::RewindCopy() { return ::lseek(static_cast<int>(copy_), 0, SEEK_SET) == 0; }

std::optional<TFileStamp> TImageFile::StampOfHandle() const {
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return std::nullopt;
  return StampOf(st);
}

std::optional<TFileStamp> TImageFile::StampOfName() const {
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0) return std::nullopt;
  return StampOf(st);
}

}  // namespace vorlix
