// TImageFile: a private snapshot of an image file for a transfer. The
// transfer sends exactly the bytes the file held when it was copied, or
// never starts; never a mix of two versions, never a short image that passes
// for a whole one.
//
// How it works:
//  - Only a regular file on a real file system is an image. Devices, FIFOs,
//    sockets, directories and the files of pseudo file systems (/proc,
//    /sys: size 0, yet they yield bytes) are refused with the open error
//    before anything can wait on them.
//  - Construction copies the file: into memory up to the memory limit (any
//    firmware image), above it into a temporary file of the system's temp
//    folder that has no name (or loses it at once) and vanishes when it is
//    closed. The file is then read a second time and compared with the
//    copy, and looked at again through the open handle and through its
//    name: when its identity, size, or modification or change time differ
//    from when it was opened, when it yields more bytes than its size, or
//    when the second reading differs from the copy (a write through a
//    shared mapping leaves the times alone), the copy may mix versions and
//    construction fails with EImageChanged. Reading hands out only the copy,
//    so nothing done to the file afterwards (rewritten, truncated, replaced,
//    written through a mapping) reaches the transfer.
//  - Copying may take long (a large file, a slow or stalled file system), so
//    construction belongs on a worker thread: it reports its progress and
//    asks between reads whether to stop (EImageCopyStopped). Nothing here
//    starts a thread or shares state; one thread uses an object at a time.
//  - Until destroyed, the file stays open and others may read it but should
//    not write it (POSIX: a shared advisory lock, which keeps out writers
//    that lock; Windows: the share mode, which keeps out every writer).
//
// The texts live in ImageFile.cpp; the platform files (posix/, win/) supply
// only the system calls and the system's reason for a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlix {

// The file cannot be opened: "Datei %s kann nicht geöffnet werden. %s" with
// the file's full name and the reason. Also when the private copy cannot be
// made (the reason is then the system's, e.g. a full temp folder).
class EFOpenError : public std::runtime_error {
 public:
  EFOpenError(const std::string& fileName, const std::string& reason);
};

// The reason EFOpenError gives for a file that is not a regular file.
extern const char kNotRegularFileReason[];

// The file's bytes (or the copy's) could not be read as far as its size said.
class EReadError : public std::runtime_error {
 public:
  EReadError();
};

// The file was changed, truncated or replaced while it was being copied.
class EImageChanged : public std::runtime_error {
 public:
  explicit EImageChanged(const std::string& fileName);
};

// Copying stopped because the stop predicate said so. Not a failure the
// user needs to be told about; it carries no user text.
class EImageCopyStopped : public std::exception {
 public:
  const char* what() const noexcept override { return "image copy stopped"; }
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

// What the copying reports to, and asks, whoever constructs a TImageFile.
// Both are called on the constructing thread; either may be empty.
struct TImageCopyHooks {
  // Told (done, size) after each chunk: `done` grows from 0 to `size` over
  // the whole work (the copy and the second reading count half each) and
  // reaches `size` once the file is known unchanged.
  std::function<void(std::uint64_t done, std::uint64_t size)> progress;
  // Asked before each chunk is read; true stops with EImageCopyStopped.
  std::function<bool()> stop;
};

class TImageFile {
 public:
  static constexpr std::uint64_t kMemoryLimit = 64ull * 1024 * 1024;
  static constexpr std::uint64_t kChunkSize = 1024 * 1024;

  // Opens and checks the file and copies it, `chunkSize` bytes per read:
  // into memory when it is no larger than `memoryLimit`, else into a
  // temporary file. Throws EFOpenError, EReadError, EImageChanged or
  // EImageCopyStopped; the file and any temporary file are released then.
  explicit TImageFile(const std::string& fileName, const TImageCopyHooks& hooks = {},
                      std::uint64_t memoryLimit = kMemoryLimit,
                      std::uint64_t chunkSize = kChunkSize);
  ~TImageFile();  // releases the file and removes the temporary copy
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // The file's size when it was copied.
  std::uint64_t Size() const { return size_; }
  // Bytes handed out so far.
  std::uint64_t Done() const { return done_; }
  bool AtEnd() const { return done_ == size_; }
  // The next byte; not at the end. Throws EReadError when the temporary
  // copy cannot be read back.
  char ReadByte() {
    if (next_ == buffer_.size()) Refill();
    ++done_;
    return buffer_[next_++];
  }
  // Hands out the next bytes, at most `max`, into `data`; returns how many
  // (0 only at the end). Throws EReadError like ReadByte.
  size_t Read(char* data, size_t max);

 private:
  // Platform: opens fileName_ for reading, denying others write access, or
  // throws EFOpenError; refuses (kNotRegularFileReason) anything but a
  // regular file on a real file system without waiting on it. Sets handle_
  // and opened_.
  void OpenFile();
  void CloseFile();
  // Platform: reads up to `size` bytes; 0 at the file's end or on a failure.
  size_t ReadChunk(char* data, size_t size);
  // Platform: the next read starts at the file's first byte again, or false.
  bool RewindFile();
  // Platform: the stamp of the open file, and of whatever the name names
  // now; nothing when it cannot be had.
  std::optional<TFileStamp> StampOfHandle() const;
  std::optional<TFileStamp> StampOfName() const;
  // Platform: an empty temporary file in the system's temp folder, open for
  // reading and writing, that nobody else can open and that is gone once
  // closed (sets copy_); or EFOpenError with the system's reason.
  void CreateCopy();
  void CloseCopy();
  // Platform: appends `size` bytes to the copy, or EFOpenError.
  void WriteCopy(const char* data, size_t size);
  // Platform: reads up to `size` bytes of the copy; 0 at its end or on a failure.
  size_t ReadCopy(char* data, size_t size);
  // Platform: the next read of the copy starts at its first byte, or false.
  bool RewindCopy();

  void Release();
  void MakeCopy();
  void CopyPass();
  void VerifyPass();
  void CheckUnchanged();
  void Step(char* data, size_t size);
  void Report(std::uint64_t done);
  void Refill();
  bool ReadExactly(char* data, size_t size);
  bool ReadCopyExactly(char* data, size_t size);
  bool InMemory() const { return size_ <= memoryLimit_; }
  bool Unchanged() const;
  bool YieldsMore();

  std::string fileName_;
  TImageCopyHooks hooks_;
  std::uint64_t memoryLimit_;
  std::uint64_t chunkSize_;
  std::intptr_t handle_ = -1;  // descriptor (POSIX) or HANDLE (Windows)
  std::intptr_t copy_ = -1;    // the temporary copy, when the file is large
  TFileStamp opened_;
  std::uint64_t size_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t read_ = 0;    // bytes of the copy taken into the buffer so far
  std::vector<char> buffer_;  // the whole copy, or the current block of it
  size_t next_ = 0;
};

}  // namespace vorlix
