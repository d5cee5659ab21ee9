// TImageFile: an image file opened for a transfer. It is read through a
// buffer, one byte at a time for the caller. While open, others may read the
// file but should not write it (a shared advisory lock: writers that lock
// are kept out). The transfer sends exactly the bytes the file held when it
// was opened; a file that shrinks underneath fails the read instead of
// passing for a whole image.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorlix {

// The file cannot be opened: "Datei %s kann nicht geöffnet werden. %s" with
// the file's full name and the system's reason.
class EFOpenError : public std::runtime_error {
 public:
  EFOpenError(const std::string& fileName, const std::string& reason);
};

// The file's bytes could not be read as far as its size said.
class EReadError : public std::runtime_error {
 public:
  EReadError();
};

class TImageFile {
 public:
  explicit TImageFile(const std::string& fileName);  // throws EFOpenError
  ~TImageFile();                                     // releases the file
  TImageFile(const TImageFile&) = delete;
  TImageFile& operator=(const TImageFile&) = delete;

  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Bytes handed out so far.
  std::uint64_t Done() const { return done_; }
  bool AtEnd() const { return done_ == size_; }
  // The next byte; throws EReadError when the file ends before Size().
  char ReadByte() {
    if (next_ == buffer_.size()) Refill();
    ++done_;
    return buffer_[next_++];
  }

 private:
  void Refill();
  // Reads up to `size` bytes; 0 at the file's end or on a read failure.
  size_t ReadChunk(char* data, size_t size);

  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t done_ = 0;
  std::vector<char> buffer_;
  size_t next_ = 0;
};

}  // namespace vorlix
