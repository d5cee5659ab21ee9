// TSlavePort: the PC's end of a boxsim line in tests. Opens a pty slave raw
// (8N1, no echo, no CR/NL mapping, non-blocking) at a rate, like a serial
// port the program under test would use, and reads and writes it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vorlix::boxsim::test {

class TSlavePort {
 public:
  // Throws std::runtime_error when the device cannot be opened.
  TSlavePort(const std::string& path, int bitsPerSecond);
  ~TSlavePort();
  TSlavePort(const TSlavePort&) = delete;
  TSlavePort& operator=(const TSlavePort&) = delete;

  int Fd() const { return fd_; }
  // Sets an arbitrary rate (TCSETS2 with BOTHER).
  void SetRate(int bitsPerSecond);
  // Sets a standard rate by its Bxxx code (TCSETS, the old interface).
  void SetStandardRate(unsigned code);

  // Writes all bytes, waiting for room as a blocking port would.
  void Write(std::string_view bytes);
  // Writes one byte at a time, `gap` apart, as the program's console
  // commands do.
  void WriteSpaced(std::string_view bytes, std::chrono::milliseconds gap);
  // Reads whatever arrives for `duration`.
  std::string ReadFor(std::chrono::milliseconds duration);
  // Reads until the text read so far ends with `tail` or `timeout` passed.
  std::string ReadUntil(std::string_view tail, std::chrono::milliseconds timeout);
  // Reads until `count` bytes arrived or `timeout` passed.
  std::string ReadCount(std::size_t count, std::chrono::milliseconds timeout);
  // True when the far side hung up within `timeout` (read fails with EIO
  // or returns end of file).
  bool SeesHangUp(std::chrono::milliseconds timeout);
  void Close();

 private:
  bool ReadSome(std::string& out, std::chrono::milliseconds wait);

  int fd_ = -1;
};

}  // namespace vorlix::boxsim::test
