// PacingJudge: whether bytes seen on the far side of a line were sent paced.
//
// The sender keeps a least gap before each byte (10 ms between the
// characters of a command, 200 ms before the carriage return at a new rate).
// The far side stamps a byte when it reads it, which may be late: the kernel
// hands pty bytes to the reader through a worker that a busy machine delays,
// and the reader itself may wake late. A late byte makes the gap before it
// long and the gap after it short, or arrives in one read with the next ones.
// A byte can never arrive early, though.
//
// So byte i is on time when either
//  (1) an earlier byte j vouches for it: the time from j to i is at least
//      the least gaps from j to i together, less `jitterMs` (the reader's
//      stamping jitter). With j = i - 1 that is the plain gap check; a short
//      gap right after a long one passes when the two together are long
//      enough; bytes bunched into one read pass when the run back to the
//      long gap before them is. This excuses any lateness, as long as some
//      earlier byte came on time; or
//  (2) lateness up to `lateMs` explains it: no earlier byte j is closer to
//      it than the least gaps from j to i, less the jitter and less
//      `lateMs`. This excuses the first bytes of a command coming late
//      together (nothing before them can vouch for them): with every byte
//      at most `lateMs` late, a paced sender always passes (2).
// A sender that paces faster than asked fails on every run: (1) fails on
// its first short gap, as no byte before it came early enough to vouch for
// it, and (2) fails once its shortfall adds up to more than `lateMs` (a
// sender at 5 ms fails from the fifth gap on, at 8 ms from the eleventh).
// So does a port that holds bytes back and sends them in a burst.
//
// Header-only and plain C++, so the Windows tests include it as well. The
// end-to-end scripts judge with the same rule in awk (tests/e2e/drive.sh);
// both are checked against one table (tests/support/pacing_cases.txt).
#pragma once

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace vorlix::test {

// How late a busy machine may hand a byte over, for rule (2): the first
// bytes of a command were seen up to 10 ms late with both cores busy.
inline constexpr double kLateDeliveryMs = 20;

// One text per byte that came too early ("gap before byte 3 is 4.2 ms,
// least 10 ms"); empty when every byte is on time. `arrivalsMs[i]` is when
// byte i was read, `leastGapsMs[i]` the least gap the sender keeps before
// byte i (`leastGapsMs[0]` is not used). Both have the same length.
inline std::vector<std::string> PacingFaults(const std::vector<double>& arrivalsMs,
                                             const std::vector<double>& leastGapsMs,
                                             double jitterMs, double lateMs = kLateDeliveryMs) {
  std::vector<std::string> faults;
  const std::size_t count = std::min(arrivalsMs.size(), leastGapsMs.size());
  for (std::size_t i = 1; i < count; ++i) {
    bool vouched = false;
    bool explained = true;
    double least = 0;
    for (std::size_t j = i; j-- > 0;) {
      least += leastGapsMs[j + 1];
      const double span = arrivalsMs[i] - arrivalsMs[j];
      vouched = vouched || span >= least - jitterMs;
      explained = explained && span >= least - jitterMs - lateMs;
    }
    if (!vouched && !explained) {
      std::ostringstream fault;
      fault << "gap before byte " << i << " is " << arrivalsMs[i] - arrivalsMs[i - 1]
            << " ms, least " << leastGapsMs[i] << " ms";
      faults.push_back(fault.str());
    }
  }
  return faults;
}

// The least gaps of a console command of `length` characters and its CR,
// 10 ms each, and with `switchMs` > 0 one more carriage return that long
// after the command's.
inline std::vector<double> CommandLeastGaps(std::size_t length, double charMs, double switchMs) {
  std::vector<double> gaps(length + 1, charMs);
  gaps[0] = 0;
  if (switchMs > 0) gaps.push_back(switchMs);
  return gaps;
}

}  // namespace vorlix::test
