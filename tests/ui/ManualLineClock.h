// TManualLineClock: a line clock the test moves. The transfer engine's
// sleeps wait until the test steps the virtual time to their end, so a
// point of a transfer ("a quarter of the image has left the PC") is a step
// the test reaches and acts at while the engine stands still, not a race
// against a real clock; nothing here depends on how busy the machine is.
//
// Modes: kStepped (the default: a sleep waits for Step), kRealTime (a sleep
// really sleeps, as the system's clock does: for actions that wait for the
// engine, such as closing the window, and for the end of a test) and kFree
// (a sleep returns at once, moving the time on).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "serial/LineClock.h"

namespace vorlix::test {

class TManualLineClock final : public TLineClock {
 public:
  enum class TMode { kStepped, kRealTime, kFree };

  TimePoint Now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }

  void SleepFor(std::chrono::nanoseconds duration) override {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto until = now_ + std::max(duration, std::chrono::nanoseconds(1));
    if (mode_ == TMode::kRealTime) {
      lock.unlock();
      std::this_thread::sleep_for(duration);
      lock.lock();
    }
    ++sleeps_;
    wakeAt_ = until;
    parked_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return mode_ != TMode::kStepped || now_ >= until; });
    now_ = std::max(now_, until);
    parked_ = false;
  }

  void SetMode(TMode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    changed_.notify_all();
  }

  // Waits until the sleeper is parked, ends its sleep, and waits until it
  // sleeps again; returns early once `idle()` holds (nobody sleeps any
  // more). `idle` is called without the clock's lock held.
  void Step(const std::function<bool()>& idle) {
    if (!WaitFor([this] { return parked_; }, idle)) return;
    std::uint64_t begun = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now_ = wakeAt_;
      begun = sleeps_;
      changed_.notify_all();
    }
    WaitFor([this, begun] { return sleeps_ != begun; }, idle);
  }

 private:
  // Waits (in real time, as long as it takes) until `ready` holds under
  // the lock (true) or `idle` holds (false).
  template <typename Ready>
  bool WaitFor(Ready ready, const std::function<bool()>& idle) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::milliseconds(1), ready)) return true;
      }
      if (idle()) return false;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  TimePoint now_{};
  TimePoint wakeAt_{};
  std::uint64_t sleeps_ = 0;  // sleeps begun
  bool parked_ = false;
  TMode mode_ = TMode::kStepped;
};

}  // namespace vorlix::test
