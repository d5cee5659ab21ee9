// Pacing of the rate-switch command as the box sees it: "baud 115200" sent
// through a pseudo-terminal, timed on the far side. Prints the character gaps
// (median and worst deviation from the designed 10 ms) and the time from the
// command's carriage return to the carriage return at the new rate (designed:
// 200 ms plus the reopen), next to the same gaps measured for a bare sleep
// loop as the baseline of this machine's timer. Each run is also judged as
// the tests judge it (tests/support/PacingJudge.h): the bench counts the
// runs with a pacing fault and the short gaps excused as late delivery.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "console/ConsoleCommands.h"
#include "serial/TComPort.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/PacingJudge.h"
#include "tests/support/PtyPair.h"

using namespace std::chrono;
using Ms = duration<double, std::milli>;

namespace {

struct TStats {
  double median;
  double worst;  // largest deviation from 10 ms
};

TStats GapStats(std::vector<double> gaps) {
  std::sort(gaps.begin(), gaps.end());
  double worst = 0;
  for (const double gap : gaps) worst = std::max(worst, std::abs(gap - vorlix::kCharDelayMs));
  return {gaps[gaps.size() / 2], worst};
}

std::vector<double> SleepLoopGaps(int count) {
  std::vector<double> gaps;
  auto last = steady_clock::now();
  for (int i = 0; i < count; ++i) {
    vorlix::SystemLineClock().SleepFor(std::chrono::milliseconds(vorlix::kCharDelayMs));
    const auto now = steady_clock::now();
    gaps.push_back(Ms(now - last).count());
    last = now;
  }
  return gaps;
}

}  // namespace

int main() {
  constexpr int kRuns = 10;
  std::vector<double> gaps;
  std::vector<double> switches;
  int faultyRuns = 0;
  int excused = 0;  // gaps under 10 ms less the allowance that the judge let pass
  constexpr double kWakeJitterMs = 1.0;
  const auto least =
      vorlix::test::CommandLeastGaps(11, vorlix::kCharDelayMs, vorlix::kRateSwitchDelayMs);
  for (int run = 0; run < kRuns; ++run) {
    vorlix::test::PtyPair pty;
    vorlix::TComPort port;
    port.SetPort(pty.PortName());
    port.Open();
    vorlix::test::LineRecorder recorder(pty);
    vorlix::RunConsoleCommand(port, vorlix::kBaud115Command);
    const auto arrivals = recorder.WaitFor(13, seconds(2));
    if (arrivals.size() != 13) {
      std::fprintf(stderr, "run %d: %zu bytes arrived, 13 expected\n", run, arrivals.size());
      return 1;
    }
    std::vector<double> arrivalsMs;
    for (const auto& arrival : arrivals)
      arrivalsMs.push_back(Ms(arrival.time - arrivals[0].time).count());
    for (size_t i = 1; i < 12; ++i) {
      gaps.push_back(arrivalsMs[i] - arrivalsMs[i - 1]);
      if (gaps.back() < vorlix::kCharDelayMs - kWakeJitterMs) ++excused;
    }
    const auto faults = vorlix::test::PacingFaults(arrivalsMs, least, kWakeJitterMs);
    if (!faults.empty()) {
      ++faultyRuns;
      std::fprintf(stderr, "run %d: %s\n", run, faults.front().c_str());
    }
    switches.push_back(Ms(arrivals[12].time - arrivals[11].time).count());
  }
  const TStats line = GapStats(gaps);
  const TStats baseline = GapStats(SleepLoopGaps(static_cast<int>(gaps.size())));
  std::sort(switches.begin(), switches.end());
  std::printf("character gaps of \"baud 115200\" over %d runs (%zu gaps), designed 10 ms\n", kRuns,
              gaps.size());
  std::printf("  %-28s median %7.3f ms   worst deviation %7.3f ms\n",
              "far side of the line:", line.median, line.worst);
  std::printf("  %-28s median %7.3f ms   worst deviation %7.3f ms\n",
              "baseline (bare 10 ms sleep):", baseline.median, baseline.worst);
  std::printf(
      "command CR -> CR at 115200: median %7.3f ms, min %7.3f ms, max %7.3f ms "
      "(designed 200 ms + reopen)\n",
      switches[switches.size() / 2], switches.front(), switches.back());
  std::printf(
      "judged as the tests judge: %d of %d runs with a pacing fault, %d short gaps "
      "excused as late delivery\n",
      faultyRuns, kRuns, excused);
  return 0;
}
