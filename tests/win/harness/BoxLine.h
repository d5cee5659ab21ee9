// TBoxLine: the box's end of the serial line for the Windows tests. It is
// the master side of a pseudo-terminal whose slave the Wine prefix maps as a
// COM port; it records every byte the program sends with its arrival time and
// the line rate in force then, and sends bytes as the box would.
//
// The harness keeps a descriptor of the slave open itself, so the line never
// hangs up while the program under test closes and reopens its port, and
// bytes sent before an open wait in the slave's queue as on a real UART.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace vorlix::winharness {

struct TArrival {
  unsigned char byte;
  std::int64_t timeUs;  // since the harness started
  int bitsPerSecond;    // the slave's output rate when the byte arrived
};

// The slave's line settings as the program set them.
struct TLineState {
  int outputBitsPerSecond;
  int inputBitsPerSecond;
  unsigned int cflag, iflag, oflag, lflag;
};

class TBoxLine {
 public:
  TBoxLine();  // throws std::runtime_error when no pseudo-terminal can be had
  ~TBoxLine();
  TBoxLine(const TBoxLine&) = delete;
  TBoxLine& operator=(const TBoxLine&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }

  // Reads whatever the program has sent so far into the record; never waits.
  void Collect();
  // Waits up to `timeoutMs` until `count` bytes are recorded; removes and
  // returns them (fewer when the time ran out).
  std::deque<TArrival> Take(std::size_t count, int timeoutMs);
  // Waits until nothing has arrived for `quietMs`; removes and returns all.
  std::deque<TArrival> TakeUntilQuiet(int quietMs);
  // Forgets everything recorded.
  void Clear();
  // Stops reading the line for `ms` milliseconds, so what the program sends
  // piles up in the pseudo-terminal until its buffer is full.
  void HoldFor(int ms);
  bool Held() const;
  // Writes bytes as the box sends them.
  void Send(const std::string& bytes);
  TLineState Line() const;

 private:
  bool WaitReadable(int timeoutMs) const;
  void WaitWhileHeld() const;

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::deque<TArrival> record_;
  std::int64_t heldUntilUs_ = 0;
};

// Microseconds since the harness started.
std::int64_t NowUs();

}  // namespace vorlix::winharness
