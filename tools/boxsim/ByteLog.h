// TByteLog: the machine-readable record of every byte the box received, one
// line per byte, written and flushed per batch so a test can follow it while
// the simulator runs:
//   <microseconds since start> <box rate in force> <byte, 2 lower-case hex digits>[ g]
// e.g. "1503212 9600 0d" or "1739003 115200 0d g". The byte is the one the
// PC put on the wire; " g" marks that the box received it garbled because
// the two rates differed.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "boxsim/LinePacer.h"

namespace vorlix::boxsim {

std::string FormatLogLine(std::int64_t micros, int rate, unsigned char byte, bool garbled);

class TByteLog {
 public:
  // `out` may be null: nothing is recorded.
  TByteLog(std::ostream* out, SimClock::time_point start) : out_(out), start_(start) {}
  void Record(std::string_view wire, int rate, bool garbled, SimClock::time_point now);

 private:
  std::ostream* out_;
  SimClock::time_point start_;
};

}  // namespace vorlix::boxsim
