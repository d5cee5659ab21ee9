// TTerminalProbe: the box's side of the "tty" command, which learns the
// size of the terminal at the other end of its console the way `resize`
// and full-screen programs do: it saves the cursor, moves it as far right
// and down as it goes, asks the cursor position (ESC[6n), restores the
// cursor and asks the primary device attributes (ESC[c).
//
// A terminal answers in the order asked: ESC [ rows ; columns R, then
// ESC [ ? attributes c. The probe reads the bytes that arrive after the
// queries (all of them belong to the answers) and reports, as the lines
// the console prints:
//   "tty: ESC[21;80R after 12 ms: 21 rows, 80 columns"
//   "tty: ESC[?1;2c after 13 ms"
// where "after" counts from Start (the command's carriage return); or, when
// a byte fits no answer, "tty: unexpected answer: ..." (escaped); or, when
// the answers are not complete by the deadline, "tty: no answer within N
// ms" (nothing came) or "tty: no device attributes within N ms".
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "boxsim/LinePacer.h"

namespace vorlix::boxsim {

class TTerminalProbe {
 public:
  // What the box sends for "tty".
  static constexpr std::string_view kQueries =
      "\x1b"
      "7\x1b[999;999H\x1b[6n\x1b"
      "8\x1b[c";

  explicit TTerminalProbe(std::chrono::milliseconds wait) : wait_(wait) {}

  // The queries went out at `now`: answers are awaited until now + wait.
  void Start(SimClock::time_point now);
  bool Active() const { return active_; }
  SimClock::time_point Deadline() const { return startedAt_ + wait_; }

  // Takes received bytes at `now`; returns how many belonged to the answers
  // (the rest came after the last answer, or after a byte that fit none).
  // Once the answers are complete or wrong, the probe is no longer active.
  std::size_t Take(std::string_view bytes, SimClock::time_point now);
  // Ends a probe still active at its deadline.
  void Expire();

  // The report lines of the probe that ended last, handed out once.
  std::vector<std::string> TakeReport();

 private:
  enum class TMatch { kPartial, kComplete, kWrong };

  TMatch Match() const;
  void Finish(TMatch match, SimClock::time_point now);
  std::string After(SimClock::time_point now) const;

  std::chrono::milliseconds wait_;
  bool active_ = false;
  SimClock::time_point startedAt_{};
  std::string answer_;  // bytes of the answer being read
  bool sizeKnown_ = false;
  std::vector<std::string> report_;
};

}  // namespace vorlix::boxsim
