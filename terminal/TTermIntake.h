// TTermIntake: received bytes on their way into the model, without the
// widget: so that a flood of costly sequences never blocks the window
// long, each event pass interprets at most a budget's worth.
//
// How it works: bytes are fed to the model in slices of kSliceBytes, for
// at most kBudgetMs of work (measured by the owner's clock) and at least
// one slice; what is left waits, and the owner calls Continue() at its
// next event pass, as long as Pending(). A chunk that comes while bytes
// wait goes behind them. Interpreted bytes are dropped from the front of
// the waiting bytes once they pass kCompactBytes, so a long flood does not
// keep every byte it brought; what still waits is kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "terminal/TTermModel.h"

namespace vorlix {

class TTermIntake {
 public:
  static constexpr std::size_t kSliceBytes = 256;
  static constexpr int kBudgetMs = 10;
  static constexpr std::size_t kCompactBytes = 65536;

  // Milliseconds from any fixed point.
  using TClock = std::function<std::int64_t()>;

  TTermIntake(TTermModel& model, TClock clock) : model_(model), clock_(std::move(clock)) {}

  // A received chunk: fed within the budget now, or queued behind bytes
  // that wait. True when bytes wait afterwards.
  bool Take(const std::string& chunk);
  // The next budget's worth of the waiting bytes; true when more wait.
  bool Continue();
  // Feeds every waiting byte now.
  void Flush();
  bool Pending() const { return done_ < waiting_.size(); }
  // Bytes waiting to be interpreted.
  std::size_t Waiting() const { return waiting_.size() - done_; }
  // Bytes held: those waiting, and those interpreted but not yet dropped.
  std::size_t Held() const { return waiting_.size(); }

 private:
  std::size_t FeedWithinBudget(const char* data, std::size_t size);

  TTermModel& model_;
  TClock clock_;
  std::string waiting_;   // received bytes waiting to be interpreted
  std::size_t done_ = 0;  // of them, interpreted
};

}  // namespace vorlix
