// TBoxLink: the Windows test program's hold on the box's end of the line.
// The box is played by wine_box_harness on Linux (the master side of the
// pseudo-terminal that Wine maps as the COM port); this class talks to it
// over the loopback connection named in VORLIX_BOX_LINK (protocol in
// harness/LinkSession.h). Every call waits for the harness's answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlix::wintest {

struct TArrival {
  char byte;
  double timeMs;      // the harness's clock
  int bitsPerSecond;  // the line rate when the byte arrived
};

struct TLineState {
  int outputBitsPerSecond;
  int inputBitsPerSecond;
  unsigned int cflag, iflag, oflag, lflag;  // Linux termios flags of the slave
};

// The COM port that reaches the box (VORLIX_BOX_PORT); throws when unset.
std::string BoxPortName();

// The bytes of `arrivals`, in order.
std::string BytesOf(const std::vector<TArrival>& arrivals);

class TBoxLink {
 public:
  TBoxLink();  // connects; throws std::runtime_error when not run by the harness
  ~TBoxLink();
  TBoxLink(const TBoxLink&) = delete;
  TBoxLink& operator=(const TBoxLink&) = delete;

  // The box sends `bytes`.
  void Send(const std::string& bytes);
  // What the program sent: `count` bytes, or fewer when `timeoutMs` ran out.
  std::vector<TArrival> Take(std::size_t count, int timeoutMs);
  // Everything the program sent until the line was quiet for `quietMs`.
  std::vector<TArrival> TakeUntilQuiet(int quietMs);
  // Forgets what the program sent so far.
  void Clear();
  // The box stops reading for `ms` milliseconds: what the program sends
  // meanwhile piles up until the line's buffer is full.
  void Hold(int ms);
  TLineState Line();

 private:
  std::string Command(const std::string& line);
  std::string ReadLine();
  std::vector<TArrival> ReadArrivals(const std::string& head);

  std::uintptr_t socket_;
  std::string pending_;
};

}  // namespace vorlix::wintest
