// The line clock on a simulated time axis: how many bytes a line of a
// given rate lets through, with a sender that always has data, with one
// that runs dry, with late wake-ups, and across a rate change.
#include <gtest/gtest.h>

#include "boxsim/LinePacer.h"

namespace vorlix::boxsim {
namespace {

using namespace std::chrono_literals;

const SimClock::time_point kStart{std::chrono::seconds(1000)};

// Moves as many bytes as the pacer allows, waking every `step`, for
// `duration`, with a sender that never runs dry. Returns the bytes moved.
std::size_t BusyTransfer(TLinePacer& pacer, SimClock::duration step, SimClock::duration duration) {
  std::size_t moved = 0;
  for (auto now = kStart; now <= kStart + duration; now += step) {
    const std::size_t budget = pacer.Budget(now);
    pacer.Consume(budget, now);
    moved += budget;
  }
  return moved;
}

struct TRateRow {
  int rate;
  std::size_t bytesPerSecond;
};

class PacerRates : public testing::TestWithParam<TRateRow> {};

TEST_P(PacerRates, CarriesATenthOfTheRateInBytesPerSecond) {
  TLinePacer pacer(GetParam().rate, kStart);
  const std::size_t moved = BusyTransfer(pacer, 1ms, 1s);
  // The first pass may use the small idle burst; never more than that.
  EXPECT_GE(moved, GetParam().bytesPerSecond);
  EXPECT_LE(moved, GetParam().bytesPerSecond + pacer.Burst());
}

TEST_P(PacerRates, MakesUpLateWakeUpsWhileBusy) {
  TLinePacer pacer(GetParam().rate, kStart);
  pacer.Consume(0, kStart);  // the sender has data from the start
  const std::size_t moved = BusyTransfer(pacer, 37ms, 1s + 36ms);
  EXPECT_GE(moved, GetParam().bytesPerSecond);
  EXPECT_LE(moved, GetParam().bytesPerSecond * 1037 / 1000 + pacer.Burst());
}

TEST_P(PacerRates, SavesUpNoMoreThanABurstWhileIdle) {
  TLinePacer pacer(GetParam().rate, kStart);
  pacer.Consume(pacer.Budget(kStart + 10ms), kStart + 10ms);
  pacer.MarkIdle();
  EXPECT_EQ(pacer.Budget(kStart + 10s), pacer.Burst());
  EXPECT_GE(pacer.Burst(), 1u);
  EXPECT_GE(pacer.Burst(), pacer.WakeChunk());
}

INSTANTIATE_TEST_SUITE_P(Rates, PacerRates,
                         testing::Values(TRateRow{300, 30}, TRateRow{9600, 960},
                                         TRateRow{57600, 5760}, TRateRow{115200, 11520},
                                         TRateRow{921600, 92160}),
                         [](const auto& info) { return std::to_string(info.param.rate); });

TEST(LinePacer, AnIdleLineLetsOneByteThroughAtOnceAt9600) {
  TLinePacer pacer(9600, kStart);
  EXPECT_EQ(pacer.Budget(kStart + 5s), 1u);
  pacer.Consume(1, kStart + 5s);
  EXPECT_EQ(pacer.Budget(kStart + 5s), 0u);
  // The next byte slot opens one byte time (10 bits / 9600 = 1.0417 ms) later.
  EXPECT_EQ(pacer.Budget(kStart + 5s + 1041us), 0u);
  EXPECT_EQ(pacer.Budget(kStart + 5s + 1042us), 1u);
}

TEST(LinePacer, ReadyAtIsWhenTheBudgetArrives) {
  TLinePacer pacer(115200, kStart);
  BusyTransfer(pacer, 1ms, 100ms);
  const auto at = pacer.ReadyAt(10);
  EXPECT_LT(pacer.Budget(at - 1us), 10u);
  EXPECT_GE(pacer.Budget(at), 10u);
}

TEST(LinePacer, WakeChunkIsAMillisecondOfLineTime) {
  EXPECT_EQ(TLinePacer(9600, kStart).WakeChunk(), 1u);
  EXPECT_EQ(TLinePacer(115200, kStart).WakeChunk(), 11u);
  EXPECT_EQ(TLinePacer(115200, kStart).Burst(), 23u);
}

TEST(LinePacer, ARateChangeStartsTheClockAfresh) {
  TLinePacer pacer(9600, kStart);
  BusyTransfer(pacer, 1ms, 200ms);
  const auto switchAt = kStart + 200ms;
  pacer.SetRate(115200, switchAt);
  EXPECT_EQ(pacer.Rate(), 115200);
  EXPECT_EQ(pacer.Budget(switchAt), 0u);
  pacer.Consume(pacer.Budget(switchAt + 1ms), switchAt + 1ms);
  EXPECT_EQ(pacer.Budget(switchAt + 101ms), 1152u);
}

TEST(LinePacer, TheSameRateAgainChangesNothing) {
  TLinePacer pacer(9600, kStart);
  pacer.Consume(1, kStart);
  pacer.SetRate(9600, kStart + 100ms);
  EXPECT_EQ(pacer.Budget(kStart + 100ms), 95u);
}

}  // namespace
}  // namespace vorlix::boxsim
