// TTermIntake: received bytes on their way into the model, without the
// widget: so that a flood of costly sequences never blocks the window
// long, each event pass interprets at most a budget's worth; and so that
// a flood the model cannot keep up with never makes the program grow, what
// waits is bounded.
//
// How it works: bytes are fed to the model in slices of kSliceBytes, for
// at most kBudgetMs of work (measured by the owner's clock) and at least
// one slice; what is left waits, and the owner calls Continue() at its
// next event pass, as long as Pending(). A chunk that comes while bytes
// wait goes behind them. Interpreted bytes are dropped from the front of
// the waiting bytes once they pass kCompactBytes, so a long flood does not
// keep every byte it brought.
//
// The bound: when more than kBacklogBytes wait after a chunk came, the
// view has fallen that far behind the box (about 10 s of the fastest line
// even where every byte is cheap to show), and it skips to the newest
// output, as a terminal that cannot keep up jumps to what is current: the
// oldest waiting bytes are dropped, and the newest kResumeBytes (from the
// first line start among them, where there is one) are kept, behind a
// line that says how many bytes were skipped (SkipNote). The note ends
// any sequence the dropped bytes left open and shows in plain text (ASCII,
// no attributes); the bytes after it go on in that state. Only the view
// skips: the receive log, which took every chunk before, keeps them all.
// So between chunks at most kBacklogBytes wait (and one chunk more while
// it is taken), and after a skip the view is at most kResumeBytes behind.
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
  static constexpr std::size_t kBacklogBytes = 256 * 1024;
  static constexpr std::size_t kResumeBytes = 16 * 1024;

  // Milliseconds from any fixed point.
  using TClock = std::function<std::int64_t()>;

  TTermIntake(TTermModel& model, TClock clock) : model_(model), clock_(std::move(clock)) {}

  // The bytes that stand for `skipped` bytes left out (Windows-1252):
  // "[1.234.567 Bytes übersprungen: die Anzeige kam nicht nach]" on a line
  // of its own, in plain text.
  static std::string SkipNote(std::uint64_t skipped);

  // A received chunk: fed within the budget now, or queued behind bytes
  // that wait (skipping the oldest beyond the bound). True when bytes wait
  // afterwards.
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
  // Received bytes skipped so far (not counting the notes).
  std::uint64_t Skipped() const { return skipped_; }

 private:
  std::size_t FeedWithinBudget(const char* data, std::size_t size);
  void SkipToNewest();

  TTermModel& model_;
  TClock clock_;
  std::string waiting_;   // received bytes waiting to be interpreted
  std::size_t done_ = 0;  // of them, interpreted
  std::uint64_t skipped_ = 0;
};

}  // namespace vorlix
