#include "console/ImageFile.h"

#include <algorithm>

namespace vorlix {

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

// Fills the buffer with the next block, never past the size the file had
// when it was opened; a file that ends early fails the read.
void TImageFile::Refill() {
  const std::uint64_t left = size_ - done_;
  buffer_.resize(static_cast<size_t>(std::min<std::uint64_t>(left, kBufferSize)));
  next_ = 0;
  size_t got = 0;
  while (got < buffer_.size()) {
    const size_t n = ReadChunk(buffer_.data() + got, buffer_.size() - got);
    if (n == 0) throw EReadError();  // the file shrank or cannot be read
    got += n;
  }
}

}  // namespace vorlix
