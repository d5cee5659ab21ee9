// The port's waiting writes (TransmitChar, WriteStr) against a driver whose
// room opens at a set moment, on a virtual clock: the write time-out is
// measured on the clock the write sleeps on, every look at the driver after
// a sleep can find the room, and the write gives up exactly when the time-out
// for its byte count has passed, whatever the real time or the machine's load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "serial/ComBackend.h"
#include "serial/LineClock.h"
#include "serial/TComPort.h"
#include "tests/serial/PortContract.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::ComErrorOf;

// Time moves only by the sleeps of the code under test.
class TVirtualClock final : public TLineClock {
 public:
  TimePoint Now() override { return now_; }
  void SleepFor(std::chrono::nanoseconds duration) override {
    now_ += duration;
    longest_ = std::max(longest_, duration);
  }
  std::chrono::nanoseconds Elapsed() const { return now_ - TimePoint{}; }
  std::chrono::nanoseconds Longest() const { return longest_; }

 private:
  TimePoint now_{};
  std::chrono::nanoseconds longest_{0};
};

// Takes nothing until `opensAt` on the clock, then everything; keeps what it took.
class TRoomLater final : public TComBackend {
 public:
  TRoomLater(TLineClock& clock, std::chrono::milliseconds opensAt, std::string& taken)
      : clock_(clock), opensAt_(opensAt), taken_(taken) {}
  void Open(const std::string&, int) override { open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void SetBitsPerSecond(int) override {}
  size_t TryTransmit(const char* data, size_t size, const char*) override {
    if (clock_.Now() - TLineClock::TimePoint{} < opensAt_) return 0;
    taken_.append(data, size);
    return size;
  }
  int OutputQueued() const override { return 0; }
  std::string ReadAvailable(bool& hungUp) override {
    hungUp = false;
    return {};
  }
  int PollHandle() const override { return -1; }

 private:
  TLineClock& clock_;
  std::chrono::milliseconds opensAt_;
  std::string& taken_;
  bool open_ = false;
};

struct TWaitRow {
  const char* name;
  std::string bytes;  // one byte: TransmitChar; more: WriteStr
  std::chrono::milliseconds opensAt;
  const char* error;  // "" when the bytes get through
};

class WaitingWrite : public testing::TestWithParam<TWaitRow> {};

TEST_P(WaitingWrite, GetsThroughUntilTheTimeOutForItsBytesHasPassed) {
  const TWaitRow& row = GetParam();
  TVirtualClock clock;
  std::string taken;
  TComPort port(std::make_unique<TRoomLater>(clock, row.opensAt, taken), clock);
  port.SetPort("ttyV0");
  port.Open();
  const std::string error = ComErrorOf([&] {
    if (row.bytes.size() == 1) {
      port.TransmitChar(row.bytes[0]);
    } else {
      port.WriteStr(row.bytes);
    }
  });
  EXPECT_EQ(error, row.error);
  EXPECT_EQ(taken, *row.error ? "" : row.bytes);
  const auto limit = WriteTimeout(row.bytes.size());
  EXPECT_EQ(clock.Elapsed(), *row.error ? limit : std::max(row.opensAt, 0ms));
  EXPECT_LE(clock.Longest(), std::chrono::milliseconds(kWaitSliceMs));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaitingWrite,
    testing::Values(TWaitRow{"roomAtOnce", "a", 0ms, ""},
                    TWaitRow{"roomAtTheTimeOut", "a", 1100ms, ""},
                    TWaitRow{"roomTooLate", "a", 1101ms,
                             "TransmitCommChar function failed (win error code: 110)"},
                    TWaitRow{"stringRoomAtItsTimeOut", "abc", 1300ms, ""},
                    TWaitRow{"stringRoomTooLate", "abc", 1301ms,
                             "WriteFile function failed (win error code: 110)"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vorlix
