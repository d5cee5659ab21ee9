// TLineClock: the one time base of everything that paces the line: the
// 10 ms between a command's characters, the pauses before a rate switch and
// an image, the write time-outs, and the transfer engine's model of the
// wire. The program uses the system's steady clock; tests put a virtual or
// recording clock in its place, so the order and length of every wait is
// checked without real waits and whatever the machine's load.
#pragma once

#include <chrono>

namespace vorlix {

class TLineClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~TLineClock() = default;
  virtual TimePoint Now() = 0;
  // Blocks the calling thread for at least `duration` (a virtual clock
  // moves its time on instead).
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
};

// The system's steady clock and sleep; shared, stateless, thread-safe.
TLineClock& SystemLineClock();

}  // namespace vorlix
