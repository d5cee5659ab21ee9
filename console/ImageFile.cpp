#include "console/ImageFile.h"

#include <algorithm>
#include <cstring>

namespace vorlix {

const char kNotRegularFileReason[] = "Keine reguläre Datei";

EFOpenError::EFOpenError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("Datei " + fileName + " kann nicht geöffnet werden. " + reason) {}

EReadError::EReadError() : std::runtime_error("Stream-Lesefehler") {}

EImageChanged::EImageChanged(const std::string& fileName)
    : std::runtime_error("Datei " + fileName + " wurde während der Übertragung verändert") {}

TImageFile::TImageFile(const std::string& fileName, const TImageCopyHooks& hooks,
                       std::uint64_t memoryLimit, std::uint64_t chunkSize)
    : fileName_(fileName),
      hooks_(hooks),
      memoryLimit_(memoryLimit),
      chunkSize_(std::max<std::uint64_t>(chunkSize, 1)) {
  OpenFile();
  size_ = opened_.size;
  try {
    MakeCopy();
  } catch (...) {
    Release();
    throw;
  }
}

TImageFile::~TImageFile() { Release(); }

void TImageFile::Release() {
  if (copy_ != -1) CloseCopy();
  CloseFile();
}

// A file that reports size 0 but yields bytes is a pseudo file, not an
// image. Any other file is copied, checked unchanged, read again and
// compared with the copy, and checked unchanged once more: a copy that
// passes holds one version of the file.
void TImageFile::MakeCopy() {
  if (size_ == 0) {
    if (YieldsMore()) throw EFOpenError(fileName_, kNotRegularFileReason);
    Report(0);
    return;
  }
  if (InMemory()) {
    buffer_.reserve(static_cast<size_t>(size_));
  } else {
    CreateCopy();
  }
  CopyPass();
  CheckUnchanged();
  if (!RewindFile()) throw EReadError();
  VerifyPass();
  CheckUnchanged();
  if (InMemory()) {
    read_ = size_;
  } else if (!RewindCopy()) {
    throw EReadError();
  }
  Report(size_);
}

void TImageFile::CopyPass() {
  std::vector<char> chunk;
  for (std::uint64_t copied = 0; copied < size_;) {
    const size_t n = static_cast<size_t>(std::min(chunkSize_, size_ - copied));
    char* data = nullptr;
    if (InMemory()) {
      buffer_.resize(static_cast<size_t>(copied) + n);
      data = buffer_.data() + copied;
    } else {
      chunk.resize(n);
      data = chunk.data();
    }
    Step(data, n);
    if (!InMemory()) WriteCopy(data, n);
    copied += n;
    Report(copied / 2);
  }
}

// The second reading: a write the times do not show (through a shared
// mapping, to a page already dirty) between the two readings shows here.
void TImageFile::VerifyPass() {
  if (!InMemory() && !RewindCopy()) throw EReadError();
  std::vector<char> fresh;
  std::vector<char> copied;
  for (std::uint64_t verified = 0; verified < size_;) {
    const size_t n = static_cast<size_t>(std::min(chunkSize_, size_ - verified));
    fresh.resize(n);
    Step(fresh.data(), n);
    const char* copy = nullptr;
    if (InMemory()) {
      copy = buffer_.data() + verified;
    } else {  // the copy is in the temporary file; the buffer is empty
      copied.resize(n);
      if (!ReadCopyExactly(copied.data(), n)) throw EReadError();
      copy = copied.data();
    }
    if (std::memcmp(fresh.data(), copy, n) != 0) throw EImageChanged(fileName_);
    verified += n;
    if (verified < size_) Report(size_ - (size_ - verified) / 2);
  }
}

// Asks whether to stop, then reads the next `size` bytes of the file. A
// short read is a change when the file looks changed, else a read error.
void TImageFile::Step(char* data, size_t size) {
  if (hooks_.stop && hooks_.stop()) throw EImageCopyStopped();
  if (ReadExactly(data, size)) return;
  if (!Unchanged()) throw EImageChanged(fileName_);
  throw EReadError();
}

// At the end of a reading: nothing follows the size, and neither the open
// file nor what its name names now differs from the file opened.
void TImageFile::CheckUnchanged() {
  if (YieldsMore() || !Unchanged()) throw EImageChanged(fileName_);
}

void TImageFile::Report(std::uint64_t done) {
  if (hooks_.progress) hooks_.progress(done, size_);
}

size_t TImageFile::Read(char* data, size_t max) {
  const size_t count = static_cast<size_t>(std::min<std::uint64_t>(max, size_ - done_));
  for (size_t got = 0; got < count;) {
    if (next_ == buffer_.size()) Refill();
    const size_t take = std::min(count - got, buffer_.size() - next_);
    std::memcpy(data + got, buffer_.data() + next_, take);
    next_ += take;
    got += take;
  }
  done_ += count;
  return count;
}

// Only for a copy in a temporary file (a copy in memory is the buffer):
// takes the copy's next block.
void TImageFile::Refill() {
  buffer_.resize(static_cast<size_t>(std::min(size_ - read_, chunkSize_)));
  next_ = 0;
  if (!ReadCopyExactly(buffer_.data(), buffer_.size())) throw EReadError();
  read_ += buffer_.size();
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

bool TImageFile::ReadCopyExactly(char* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t n = ReadCopy(data + got, size - got);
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
