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
// So byte i is on time when, for some byte j before it, the time from j to i
// is at least the least gaps from j to i together, less `allowanceMs` (the
// reader's stamping jitter). With j = i - 1 that is the plain gap check;
// a short gap that directly follows a long one passes when the two together
// are at least both least gaps; bytes bunched into one read pass when the
// run back to the long gap before them is long enough. And the whole run,
// first byte to last, takes at least all its least gaps together, less the
// allowance once, which catches a sender a little too fast on every gap.
//
// A sender that paces faster than asked fails: its first short gap follows
// no long one, and only a stall of delivery as long as the whole command
// could hide it. The bytes after a long stall may pass (the stall covers
// for them), as they would for a paced sender. Nothing tells a late first
// byte from an early second one: the first gap is judged on its own, and
// the whole run is measured from the first byte.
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

// One text per byte that came too early ("gap before byte 3 is 4.2 ms,
// least 10 ms"), then one for a run that was too short altogether ("the 12
// gaps took 104 ms, least 110 ms"); empty when every byte is on time.
// `arrivalsMs[i]` is when byte i was read, `leastGapsMs[i]` the least gap
// the sender keeps before byte i (`leastGapsMs[0]` is not used). Both have
// the same length.
inline std::vector<std::string> PacingFaults(const std::vector<double>& arrivalsMs,
                                             const std::vector<double>& leastGapsMs,
                                             double allowanceMs) {
  std::vector<std::string> faults;
  const std::size_t count = std::min(arrivalsMs.size(), leastGapsMs.size());
  double leastAll = 0;
  for (std::size_t i = 1; i < count; ++i) {
    leastAll += leastGapsMs[i];
    bool onTime = false;
    double least = 0;
    for (std::size_t j = i; j-- > 0 && !onTime;) {
      least += leastGapsMs[j + 1];
      onTime = arrivalsMs[i] - arrivalsMs[j] >= least - allowanceMs;
    }
    if (!onTime) {
      std::ostringstream fault;
      fault << "gap before byte " << i << " is " << arrivalsMs[i] - arrivalsMs[i - 1]
            << " ms, least " << leastGapsMs[i] << " ms";
      faults.push_back(fault.str());
    }
  }
  if (count > 1 && arrivalsMs[count - 1] - arrivalsMs[0] < leastAll - allowanceMs) {
    std::ostringstream fault;
    fault << "the " << count - 1 << " gaps took " << arrivalsMs[count - 1] - arrivalsMs[0]
          << " ms, least " << leastAll << " ms";
    faults.push_back(fault.str());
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
