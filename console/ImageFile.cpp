#include "console/ImageFile.h"

#include <algorithm>

namespace vorlix {

const char kNotRegularFileReason[] = "Keine reguläre Datei";

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("Datei " + fileName + " kann nicht geöffnet werden. " + reason) {}

EReadError::EReadError() : std::runtime_error("Stream-Lesefehler") {}

EImageChanged::EImageChanged(const std::string& fileName)
    : std::runtime_error("Datei " + fileName + " wurde während der Übertragung verändert") {}

TImageFile::TImageFile(const std::string& fileName, std::uint64_t wholeFileLimit,
                       std::uint64_t blockSize)
    : fileName_(fileName),
      wholeFileLimit_(wholeFileLimit),
      blockSize_(std::max<std::uint64_t>(blockSize, 1)) {
  OpenFile();
  size_ = opened_.size;
  try {
    CheckContents();
  } catch (...) {
    CloseFile();
    throw;
  }
}

TImageFile::~TImageFile() { CloseFile(); }

// A file that reports size 0 but yields bytes is a pseudo file, not an
// image; a small file is read whole now.
void TImageFile::CheckContents() {
  if (size_ == 0) {
    if (YieldsMore()) throw EFOpenError(fileName_, kNotRegularFileReason);
    return;
  }
  if (size_ <= wholeFileLimit_) Refill();
}

// Fills the buffer with the next block (the whole file when it is small),
// never past the size the file had when it was opened, and makes sure the
// block belongs to that version of the file: it was read in full, nothing
// follows the last block, and the file is unchanged after the read.
void TImageFile::Refill() {
  const std::uint64_t block = size_ <= wholeFileLimit_ ? size_ : blockSize_;
  buffer_.resize(static_cast<size_t>(std::min(size_ - read_, block)));
  next_ = 0;
  const bool complete = ReadExactly(buffer_.data(), buffer_.size());
  read_ += buffer_.size();
  const bool grew = complete && read_ == size_ && YieldsMore();
  if (!Unchanged() || grew) throw EImageChanged(fileName_);
  if (!complete) throw EReadError();
}

bool TImageFile::ReadExactly(char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t n = ReadChunk(data + got, size - got);
    if (n == 0) return false;
    got += n;
  }
  return true;
}

bool TImageFile::YieldsMore() {
  char probe;
  return ReadChunk(&probe, 1) != 0;
}

bool TImageFile::Unchanged() const {
  return StampOfHandle() == opened_ && StampOfName() == opened_;
}

}  // namespace vorlix
