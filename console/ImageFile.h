// TImageFile: an image file opened for a transfer. The transfer sends
// exactly the bytes the file held when it was opened, or stops with an
// error; never a mix of two versions, never a short image that passes for a
// whole one.
//
// How it works:
//  - Only a regular file on a real file system is an image. Devices, FIFOs,
//    sockets, directories and the files of pseudo file systems (/proc,
//    /sys: size 0, yet they yield bytes) are refused with the open error
//    before anything can wait on them.
//  - A file of up to kWholeFileLimit bytes (any firmware image) is read
//    whole when it is opened; a larger one is read in blocks of
//    kBlockSize. After every read the file is looked at again, through the
//    open handle and through its name: when its identity, size, or
//    modification or change time differ from when it was opened, the bytes
//    just read may be of another version and the transfer stops
//    (EImageChanged). So a file rewritten, truncated or replaced
//    underneath is either fully in memory already or stops the transfer
//    before a byte of the new version goes out.
//  - While open, others may read the file but should not write it (POSIX: a
//    shared advisory lock, which keeps out writers that lock; Windows: the
//    share mode, which keeps out every writer).
//
// The texts live in ImageFile.cpp; the platform files (posix/, win/) supply
// only the system calls and the system's reason for a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlix {

// The file cannot be opened: "Datei %s kann nicht geöffnet werden. %s" with
// the file's full name and the reason.
class EFOpenError : public std::runtime_error {
 public:
  EFOpenError(const std::string& fileName, const std::string& reason);
};

// The reason EFOpenError gives for a file that is not a regular file.
extern const char kNotRegularFileReason[];

// The file's bytes could not be read as far as its size said.
class EReadError : public std::runtime_error {
 public:
  EReadError();
};

// The file was changed, truncated or replaced while it was being sent.
class EImageChanged : public std::runtime_error {
 public:
  explicit EImageChanged(const std::string& fileName);
};

// What tells one version of a file from another: identity, size and times.
struct TFileStamp {
  std::uint64_t volume = 0;
  std::uint64_t id = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds or system ticks; only compared
  std::int64_t changed = 0;
  bool operator==(const TFileStamp&) const = default;
};

class TImageFile {
 public:
  static constexpr std::uint64_t kWholeFileLimit = 64ull * 1024 * 1024;
  static constexpr std::uint64_t kBlockSize = 1024 * 1024;

  // Opens and checks the file and reads it whole when it is no larger than
  // `wholeFileLimit`; a larger file is read in blocks of `blockSize`.
  // Throws EFOpenError, EReadError or EImageChanged.
  explicit TImageFile(const std::string& fileName, std::uint64_t wholeFileLimit = kWholeFileLimit,
                      std::uint64_t blockSize = kBlockSize);
  ~TImageFile();  // releases the file
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Bytes handed out so far.
  std::uint64_t Done() const { return done_; }
  bool AtEnd() const { return done_ == size_; }
  // The next byte; throws EReadError or EImageChanged when the file cannot
  // be read as it was when opened.
  char ReadByte() {
    if (next_ == buffer_.size()) Refill();
    ++done_;
    return buffer_[next_++];
  }

 private:
  // Platform: opens fileName_ for reading, denying others write access, or
  // throws EFOpenError; refuses (kNotRegularFileReason) anything but a
  // regular file on a real file system without waiting on it. Sets handle_
  // and opened_.
  void OpenFile();
  void CloseFile();
  // Platform: reads up to `size` bytes; 0 at the file's end or on a failure.
  size_t ReadChunk(char* data, size_t size);
  // Platform: the stamp of the open file, and of whatever the name names
  // now; nothing when it cannot be had.
  std::optional<TFileStamp> StampOfHandle() const;
  std::optional<TFileStamp> StampOfName() const;

  void CheckContents();
  void Refill();
  bool ReadExactly(char* data, size_t size);
  bool Unchanged() const;
  bool YieldsMore();

  std::string fileName_;
  std::uint64_t wholeFileLimit_;
  std::uint64_t blockSize_;
  std::intptr_t handle_ = -1;  // descriptor (POSIX) or HANDLE (Windows)
  TFileStamp opened_;
  std::uint64_t size_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t read_ = 0;  // bytes read from the file into the buffer so far
  std::vector<char> buffer_;
  size_t next_ = 0;
};

}  // namespace vorlix
