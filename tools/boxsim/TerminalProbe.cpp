/*
 * Reads a terminal's two replies byte by byte and turns them into report lines. Start resets the
 * state; Take appends each byte to answer_, lets Match judge all of it so far, and hands any
 * verdict but partial to Finish. sizeKnown_ tells which reply is due, so one loop serves both. The
 * second reply, a wrong byte or Expire ends the probe.
 */
#include "boxsim/TerminalProbe.h"

#include <cstdio>
#include <utility>

namespace vorlix::boxsim {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestAnswer = 32;

bool IsParameterByte(char c) { return (c >= '0' && c <= '9') || c == ';'; }

// "rows;columns": two numbers of at most four digits.
bool ParseSize(std::string_view params, int& rows, int& columns) {
  // Rebuilding the text refuses what sscanf lets pass: "021;80" reads as 21 and 80 but rebuilds as
  // "21;80", and the tail of "21;80;1" would go unnoticed.
  return std::sscanf(std::string(params).c_str(), "%4d;%4d", &rows, &columns) == 2 &&
         std::to_string(rows) + ";" + std::to_string(columns) == params;
}

// Escape as ESC, other control bytes and bytes above 0x7E as <hh>.
std::string Shown(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == kEsc) {
      shown += "ESC";
    } else if (b < 0x20 || b > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02x>", b);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

void TTerminalProbe::Start(SimClock::time_point now) {
  active_ = true;
  startedAt_ = now;
  answer_.clear();
  sizeKnown_ = false;
  report_.clear();
}

std::size_t TTerminalProbe::Take(std::string_view bytes, SimClock::time_point now) {
  std::size_t used = 0;
  while (active_ && used < bytes.size()) {
    answer_ += bytes[used++];
    const TMatch match = Match();
    if (match != TMatch::kPartial) Finish(match, now);
  }
  return used;
}

// The answer expected next: ESC [ rows ; columns R, then ESC [ ? ... c.
TTerminalProbe::TMatch TTerminalProbe::Match() const {
  const std::size_t n = answer_.size();
  // Take appends before it calls, so there is a first byte to look at. A 33rd byte is wrong
  // whatever it is, which bounds answer_.
  if (answer_[0] != kEsc || (n > 1 && answer_[1] != '[') || n > kLongestAnswer) {
    return TMatch::kWrong;
  }
  std::size_t i = 2;
  const bool lead = i < n && answer_[i] == '?';
  if (lead) ++i;
  const std::size_t paramsStart = i;
  while (i < n && IsParameterByte(answer_[i])) ++i;
  // Also taken at one or two bytes, where i already starts at or past the end.
  if (i >= n) return TMatch::kPartial;
  const std::string_view params(answer_.data() + paramsStart, i - paramsStart);
  int rows = 0;
  int columns = 0;
  const bool fits = sizeKnown_ ? lead && answer_[i] == 'c' && !params.empty()
                               : !lead && answer_[i] == 'R' && ParseSize(params, rows, columns);
  return fits ? TMatch::kComplete : TMatch::kWrong;
}

void TTerminalProbe::Finish(TMatch match, SimClock::time_point now) {
  // Emptied here so that the second reply starts from nothing.
  const std::string answer = std::exchange(answer_, {});
  if (match == TMatch::kWrong) {
    report_.push_back("tty: unexpected answer: " + Shown(answer));
    active_ = false;
  } else if (!sizeKnown_) {
    int rows = 0;
    int columns = 0;
    // Match has already parsed this text with success. Dropping ESC, [ and R leaves the
    // parameters: ESC[21;80R has 8 bytes, so substr(2, 5) is "21;80".
    ParseSize(std::string_view(answer).substr(2, answer.size() - 3), rows, columns);
    report_.push_back("tty: " + Shown(answer) + " after " + After(now) + ": " +
                      std::to_string(rows) + " rows, " + std::to_string(columns) + " columns");
    sizeKnown_ = true;
  } else {
    report_.push_back("tty: " + Shown(answer) + " after " + After(now));
    active_ = false;
  }
}

// Does not look at the clock itself: the caller has to compare Deadline() first.
void TTerminalProbe::Expire() {
  if (!active_) return;
  const std::string wait = std::to_string(wait_.count()) + " ms";
  report_.push_back(sizeKnown_ ? "tty: no device attributes within " + wait
                               : "tty: no answer within " + wait);
  active_ = false;
}

std::string TTerminalProbe::After(SimClock::time_point now) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - startedAt_);
  return std::to_string(ms.count()) + " ms";
}

std::vector<std::string> TTerminalProbe::TakeReport() { return std::exchange(report_, {}); }

}  // namespace vorlix::boxsim
