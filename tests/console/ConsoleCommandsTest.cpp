// The fixed console commands as the box sees them on its side of the line:
// the exact bytes, the pacing, the pause before the rate switch, the rate of
// the final carriage return, and every failure case. The exact order of the
// characters and waits is checked without a clock in ConsoleStepsTest; here
// the bytes cross a real pseudo-terminal, so the pacing is judged as
// PacingJudge does: a late delivery cannot fail it, a sender that paces too
// fast still does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "console/ConsoleCommands.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/PacingJudge.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::LineRecorder;
using test::PtyPair;
using Ms = std::chrono::duration<double, std::milli>;

// The recorder stamps a byte when its reading thread wakes; allow that much
// jitter on the far side of a gap the sender makes at least 10 ms long.
constexpr double kWakeJitterMs = 1.0;
// What the box needs, written here as the design gives it rather than taken
// from the sender's constants, so a wrong constant fails too.
constexpr double kBoxCharGapMs = 10;
constexpr double kBoxSwitchPauseMs = 200;

struct CommandRow {
  const char* name;
  TConsoleCommand command;
  int rateBefore;
  int rateAfter;
};

void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.name; }

class CommandTest : public ::testing::TestWithParam<CommandRow> {};

// The arrival times of `arrivals` in milliseconds from the first.
std::vector<double> ArrivalMs(const std::vector<test::TArrival>& arrivals) {
  std::vector<double> ms;
  for (const auto& arrival : arrivals) ms.push_back(Ms(arrival.time - arrivals[0].time).count());
  return ms;
}

// Runs the command once on a fresh line through `clock` and checks bytes
// and rates; returns the pacing faults seen from the box's side (none on a
// clean run).
std::vector<std::string> RunOnce(const CommandRow& row, TLineClock& clock = SystemLineClock()) {
  PtyPair pty;
  TComPort port;
  port.SetPort(pty.PortName());
  port.SetBaudRate(row.rateBefore == 115200 ? TBaudRate::br115200 : TBaudRate::br9600);
  port.Open();
  LineRecorder recorder(pty);
  RunConsoleCommand(port, row.command, clock);
  const std::string text(row.command.text);
  const bool switches = row.command.switchTo.has_value();
  const std::string expected = text + "\r" + (switches ? "\r" : "");
  const auto arrivals = recorder.WaitFor(expected.size(), 2s);
  EXPECT_EQ(recorder.Bytes(), expected);
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.BitsPerSecond(), row.rateAfter);
  if (arrivals.size() != expected.size()) return {"bytes missing"};

  for (size_t i = 0; i <= text.size(); ++i)
    EXPECT_EQ(arrivals[i].bitsPerSecond, row.rateBefore) << i;
  if (switches) {
    EXPECT_EQ(arrivals.back().bitsPerSecond, row.rateAfter);
  }
  return test::PacingFaults(
      ArrivalMs(arrivals),
      test::CommandLeastGaps(text.size(), kBoxCharGapMs, switches ? kBoxSwitchPauseMs : 0),
      kWakeJitterMs);
}

// The judge excuses late bytes; only the first bytes of a command coming
// later together than kLateDeliveryMs look like a fault. A pacing fault
// shows on every run, such a delay hardly ever twice in a row; so up to
// three runs.
TEST_P(CommandTest, BoxSeesTheCommandPacedThenTheSwitch) {
  std::vector<std::string> faults;
  for (int run = 0; run < 3; ++run) {
    faults = RunOnce(GetParam());
    if (faults.empty() || HasFailure()) break;
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    ::testing::Values(CommandRow{"Baud115", kBaud115Command, 9600, 115200},
                      CommandRow{"Baud115AlreadyAt115200", kBaud115Command, 115200, 115200},
                      CommandRow{"Baud9600", kBaud9600Command, 115200, 9600},
                      CommandRow{"Chorus", kChorusCommand, 9600, 9600},
                      CommandRow{"ChorusAt115200", kChorusCommand, 115200, 115200}),
    [](const auto& info) { return std::string(info.param.name); });

// Paces at half of what is asked, on a schedule: a wait that ends late is
// made up by the next, so the command goes out twice as fast however busy
// the machine is.
class THalfPacer : public TLineClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(std::chrono::nanoseconds duration) override {
    if (!started_) next_ = std::chrono::steady_clock::now();
    started_ = true;
    next_ += duration / 2;
    std::this_thread::sleep_until(next_);
  }

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point next_;
};

// The judgement above must still catch a real pacing fault on the line: a
// sender pacing at 5 ms fails every one of its runs.
TEST(CommandPacingFault, SenderAtFiveMillisecondsFailsEveryRun) {
  for (int run = 0; run < 3; ++run) {
    THalfPacer halfPacer;
    const auto faults = RunOnce({"Chorus", kChorusCommand, 9600, 9600}, halfPacer);
    EXPECT_FALSE(faults.empty()) << "run " << run;
  }
}

TEST(ConsoleCommandFailures, ClosedPortSendsNothingAndChangesNothing) {
  PtyPair pty;
  TComPort port;
  port.SetPort(pty.PortName());
  for (const auto& command : {kBaud115Command, kBaud9600Command, kChorusCommand}) {
    try {
      RunConsoleCommand(port, command);
      FAIL() << "no error for " << command.text;
    } catch (const EComPort& error) {
      EXPECT_STREQ(error.what(), "TransmitCommChar function failed (win error code: 9)");
    }
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(port.BaudRate(), TBaudRate::br9600);
  }
  EXPECT_EQ(pty.Receive(1, 50ms), "");
}

// A backend that lets the first open through and refuses the next ones, as
// when another program grabs the device while the PC side switches rates.
class ReopenRefusingBackend : public TComBackend {
 public:
  ReopenRefusingBackend() : real_(CreatePlatformComBackend()) {}
  void Open(const std::string& port, int bits) override {
    if (opens_++ > 0) RaiseComPortError(kErrOpen, 16);
    real_->Open(port, bits);
  }
  void Close() override { real_->Close(); }
  bool IsOpen() const override { return real_->IsOpen(); }
  void SetBitsPerSecond(int bits) override { real_->SetBitsPerSecond(bits); }
  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    return real_->TryTransmit(data, size, situation);
  }
  int OutputQueued() const override { return real_->OutputQueued(); }
  std::string ReadAvailable(bool& hungUp) override { return real_->ReadAvailable(hungUp); }
  int PollHandle() const override { return real_->PollHandle(); }

 private:
  std::unique_ptr<TComBackend> real_;
  int opens_ = 0;
};

TEST(ConsoleCommandFailures, FailedReopenLeavesPortClosedAtTheNewRateWithoutCarriageReturn) {
  PtyPair pty;
  TComPort port(std::make_unique<ReopenRefusingBackend>());
  port.SetPort(pty.PortName());
  port.Open();
  LineRecorder recorder(pty);
  try {
    RunConsoleCommand(port, kBaud115Command);
    FAIL() << "no error";
  } catch (const EComPort& error) {
    EXPECT_STREQ(error.what(), "Unable to open com port (win error code: 16)");
  }
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.BaudRate(), TBaudRate::br115200);
  recorder.WaitFor(13, 300ms);
  EXPECT_EQ(recorder.Bytes(), "baud 115200\r");
}

// The box takes three characters, then the adapter is pulled, during the
// wait after the third (through the clock, so it happens at that step
// however busy the machine is).
class TPullAfterThird : public TLineClock {
 public:
  explicit TPullAfterThird(PtyPair& pty) : pty_(pty) {}
  TimePoint Now() override { return SystemLineClock().Now(); }
  void SleepFor(std::chrono::nanoseconds duration) override {
    if (++waits_ == 3) {
      seen = pty_.Receive(3, 2s);
      pty_.HangUp();
    }
    SystemLineClock().SleepFor(duration);
  }
  std::string seen;

 private:
  PtyPair& pty_;
  int waits_ = 0;
};

TEST(ConsoleCommandFailures, ByteRefusedMidCommandStopsThere) {
  PtyPair pty;
  TComPort port;
  port.SetPort(pty.PortName());
  port.Open();
  TPullAfterThird box(pty);
  EXPECT_THROW(SendConsoleCommand(port, "chorus 800000", box), EComPort);
  EXPECT_EQ(box.seen, "cho");
}

}  // namespace
}  // namespace vorlix
