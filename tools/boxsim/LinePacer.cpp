/*
 * Derives the offered byte slots from the whole time since an anchor, so rounding does not add up
 * from call to call. The caller asks Budget, moves at most that many bytes and reports them to
 * Consume with the same time.
 */
#include "boxsim/LinePacer.h"

#include <algorithm>
#include <cmath>

namespace vorlix::boxsim {

namespace {

constexpr double kBitsPerByte = 10.0;  // start bit, 8 data bits, stop bit
constexpr double kNanosPerSecond = 1e9;
constexpr double kBurstSeconds = 0.002;
constexpr double kWakeSeconds = 0.001;

std::size_t BytesIn(double seconds, int rate) {
  // At 115200 bits/s two milliseconds hold 23 bytes; at 9600 they hold 1.92, cut to 1.
  return std::max<std::size_t>(1, static_cast<std::size_t>(seconds * rate / kBitsPerByte));
}

}  // namespace

TLinePacer::TLinePacer(int bitsPerSecond, SimClock::time_point now)
    : rate_(std::max(1, bitsPerSecond)), anchor_(now) {}

void TLinePacer::SetRate(int bitsPerSecond, SimClock::time_point now) {
  bitsPerSecond = std::max(1, bitsPerSecond);
  if (bitsPerSecond == rate_) return;
  rate_ = bitsPerSecond;
  // The old count was in slots of the old rate, so counting starts afresh here.
  anchor_ = now;
  used_ = 0;
  idle_ = true;
}

std::uint64_t TLinePacer::Offered(SimClock::time_point now) const {
  if (now <= anchor_) return 0;
  const double nanos = static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - anchor_).count());
  return static_cast<std::uint64_t>(nanos * rate_ / (kBitsPerByte * kNanosPerSecond));
}

std::size_t TLinePacer::Budget(SimClock::time_point now) const {
  const std::uint64_t offered = Offered(now);
  if (offered <= used_) return 0;
  const auto budget = static_cast<std::size_t>(offered - used_);
  return idle_ ? std::min(budget, Burst()) : budget;
}

void TLinePacer::Consume(std::size_t count, SimClock::time_point now) {
  if (idle_) {
    const std::uint64_t offered = Offered(now);
    // Drops the slots an idle line let pass: with 500 offered, 100 used and a burst of 23, used_
    // rises to 477.
    if (offered > used_ + Burst()) used_ = offered - Burst();
    idle_ = false;
  }
  used_ += count;
}

SimClock::time_point TLinePacer::ReadyAt(std::size_t count) const {
  // Rounded up, so a caller waking then is not a fraction early: one byte at 9600 bits/s gives
  // 1041667 ns.
  const double nanos =
      std::ceil(static_cast<double>(used_ + count) * kBitsPerByte * kNanosPerSecond / rate_);
  return anchor_ + std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

std::size_t TLinePacer::WakeChunk() const { return BytesIn(kWakeSeconds, rate_); }

std::size_t TLinePacer::Burst() const { return BytesIn(kBurstSeconds, rate_); }

}  // namespace vorlix::boxsim
