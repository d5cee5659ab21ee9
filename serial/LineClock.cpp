/*
 * Puts the steady clock and a real thread sleep behind the line's clock interface.
 */
#include "serial/LineClock.h"

#include <thread>

namespace vorlix {

namespace {

class TSystemLineClock final : public TLineClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(std::chrono::nanoseconds duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

TLineClock& SystemLineClock() {
  // Built on first use, which C++ keeps thread-safe.
  static TSystemLineClock clock;
  return clock;
}

}  // namespace vorlix
