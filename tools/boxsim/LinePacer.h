// TLinePacer: the clock of one direction of a serial line. A byte takes ten
// bit times (8N1), so a line at R bits/s carries R/10 bytes per second. The
// pacer counts the byte slots the line has offered since it started, minus
// those used, and the caller moves at most that many bytes.
//
// While the sender keeps the line busy the count is exact, so a late wake-up
// is made up at the next one and long transfers run at the line's rate.
// When the sender runs dry (MarkIdle), slots that pass unused are not saved
// up beyond a small burst (two milliseconds of line time, at least one
// byte): a wire cannot deliver ahead bytes that were never sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vorlix::boxsim {

using SimClock = std::chrono::steady_clock;

class TLinePacer {
 public:
  TLinePacer(int bitsPerSecond, SimClock::time_point now);

  // Takes a new rate from `now` on, with no saved slots. Same rate: no-op.
  void SetRate(int bitsPerSecond, SimClock::time_point now);
  int Rate() const { return rate_; }

  // Bytes the line may carry at `now` that it has not carried yet.
  std::size_t Budget(SimClock::time_point now) const;
  // Records `count` bytes as carried at `now` (at most Budget(now)).
  void Consume(std::size_t count, SimClock::time_point now);
  // The sender has nothing more for now (see above).
  void MarkIdle() { idle_ = true; }

  // The instant at which `count` more bytes fit, counted from the slots
  // already used (while the line is idle the budget may already be there).
  SimClock::time_point ReadyAt(std::size_t count) const;
  // Worth waking up for: one millisecond of line time, at least one byte.
  std::size_t WakeChunk() const;
  // The most an idle line saves up: two milliseconds, at least one byte.
  std::size_t Burst() const;

 private:
  std::uint64_t Offered(SimClock::time_point now) const;

  int rate_;
  SimClock::time_point anchor_;
  std::uint64_t used_ = 0;
  bool idle_ = true;
};

}  // namespace vorlix::boxsim
