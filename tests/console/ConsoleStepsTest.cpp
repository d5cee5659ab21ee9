// The fixed console commands step by step, without real time: a recording
// backend and a recording clock write every port operation and every wait
// into one list, so each test checks the exact order "character, wait 10 ms,
// character, ..., CR" and, for a rate switch, "CR, wait 200 ms, close, open
// at the new rate, CR" with no wait after the last CR. Nothing here depends
// on how busy the machine is. (How the bytes look on a real line is checked
// in ConsoleCommandsTest.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleCommands.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"

namespace vorlix {
namespace {

using TSteps = std::vector<std::string>;

std::string Sent(char c) { return c == '\r' ? "send CR" : std::string("send '") + c + "'"; }
std::string Waited(int ms) { return "wait " + std::to_string(ms); }
std::string OpenedAt(int bits) { return "open at " + std::to_string(bits); }

// Records into a step list shared with the test; refuses the transmit or
// open whose number (counted from 1) the test names.
class TRecordingBackend : public TComBackend {
 public:
  explicit TRecordingBackend(TSteps& steps) : steps_(steps) {}
  int refuseTransmit = 0;
  int refuseOpen = 0;

  void Open(const std::string&, int bits) override {
    if (++opens_ == refuseOpen) RaiseComPortError(kErrOpen, 16);
    steps_.push_back(OpenedAt(bits));
    open_ = true;
  }
  void Close() override {
    if (open_) steps_.push_back("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  void SetBitsPerSecond(int bits) override { steps_.push_back("rate " + std::to_string(bits)); }
  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    for (size_t i = 0; i < size; ++i) {
      if (!open_) RaiseComPortError(situation, 9);
      if (++transmits_ == refuseTransmit) RaiseComPortError(situation, 5);
      steps_.push_back(Sent(data[i]));
    }
    return size;
  }
  int OutputQueued() const override { return 0; }
  std::string ReadAvailable(bool& hungUp) override {
    hungUp = false;
    return {};
  }
  int PollHandle() const override { return -1; }

 private:
  TSteps& steps_;
  bool open_ = false;
  int opens_ = 0;
  int transmits_ = 0;
};

// A clock whose sleeps only record themselves and move its time on.
class TRecordingClock : public TLineClock {
 public:
  explicit TRecordingClock(TSteps& steps) : steps_(steps) {}
  TimePoint Now() override { return now_; }
  void SleepFor(std::chrono::nanoseconds duration) override {
    steps_.push_back(Waited(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count())));
    now_ += duration;
  }

 private:
  TSteps& steps_;
  TimePoint now_{};
};

// A port on the recording backend, opened at `rate`; the open is not
// recorded, so the steps start with the command.
struct TRecordedPort {
  explicit TRecordedPort(TBaudRate rate) {
    auto owned = std::make_unique<TRecordingBackend>(steps);
    backend = owned.get();
    port = std::make_unique<TComPort>(std::move(owned));
    port->SetBaudRate(rate);
    port->Open();
    steps.clear();
  }
  TSteps steps;
  TRecordingClock clock{steps};
  TRecordingBackend* backend = nullptr;
  std::unique_ptr<TComPort> port;
};

// "character, wait 10 ms" for each character of `text`, then the CR.
TSteps Typed(std::string_view text) {
  TSteps steps;
  for (const char c : text) {
    steps.push_back(Sent(c));
    steps.push_back(Waited(10));
  }
  steps.push_back(Sent('\r'));
  return steps;
}

TSteps Then(TSteps steps, const TSteps& more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(ConsoleSteps, ACommandIsTypedTenMillisecondsACharacterAndEndsWithCarriageReturn) {
  TRecordedPort line(TBaudRate::br9600);
  SendConsoleCommand(*line.port, "dl 8", line.clock);
  EXPECT_EQ(line.steps, (TSteps{"send 'd'", "wait 10", "send 'l'", "wait 10", "send ' '", "wait 10",
                                "send '8'", "wait 10", "send CR"}));
}

TEST(ConsoleSteps, AnEmptyCommandIsABareCarriageReturn) {
  TRecordedPort line(TBaudRate::br9600);
  SendConsoleCommand(*line.port, "", line.clock);
  EXPECT_EQ(line.steps, TSteps{"send CR"});
}

struct TStepRow {
  const char* name;
  TConsoleCommand command;
  TBaudRate rateBefore;
  TSteps after;  // the steps after the command's own CR
  int bitsAfter;
};

void PrintTo(const TStepRow& row, std::ostream* os) { *os << row.name; }

class ConsoleStepsOfCommand : public ::testing::TestWithParam<TStepRow> {};

TEST_P(ConsoleStepsOfCommand, InTheDesignedOrder) {
  const TStepRow& row = GetParam();
  TRecordedPort line(row.rateBefore);
  RunConsoleCommand(*line.port, row.command, line.clock);
  EXPECT_EQ(line.steps, Then(Typed(row.command.text), row.after));
  EXPECT_TRUE(line.port->Connected());
  EXPECT_EQ(line.port->BitsPerSecond(), row.bitsAfter);
}

const TSteps kSwitchTo115200{"wait 200", "close", "open at 115200", "send CR"};
const TSteps kSwitchTo9600{"wait 200", "close", "open at 9600", "send CR"};

INSTANTIATE_TEST_SUITE_P(
    Commands, ConsoleStepsOfCommand,
    ::testing::Values(
        TStepRow{"Baud115", kBaud115Command, TBaudRate::br9600, kSwitchTo115200, 115200},
        TStepRow{"Baud115AlreadyAt115200", kBaud115Command, TBaudRate::br115200, kSwitchTo115200,
                 115200},
        TStepRow{"Baud9600", kBaud9600Command, TBaudRate::br115200, kSwitchTo9600, 9600},
        TStepRow{"Chorus", kChorusCommand, TBaudRate::br9600, {}, 9600},
        TStepRow{"ChorusAt115200", kChorusCommand, TBaudRate::br115200, {}, 115200},
        TStepRow{"Download", kDownloadCommand, TBaudRate::br115200, {}, 115200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleSteps, ClosedPortStopsAtTheFirstCharacterWithoutWaiting) {
  TRecordedPort line(TBaudRate::br9600);
  line.port->Close();
  line.steps.clear();
  EXPECT_THROW(RunConsoleCommand(*line.port, kBaud115Command, line.clock), EComPort);
  EXPECT_EQ(line.steps, TSteps{});
  EXPECT_EQ(line.port->BaudRate(), TBaudRate::br9600);
}

TEST(ConsoleSteps, RefusedCharacterEndsTheCommandThere) {
  TRecordedPort line(TBaudRate::br9600);
  line.backend->refuseTransmit = 4;
  EXPECT_THROW(SendConsoleCommand(*line.port, "chorus 800000", line.clock), EComPort);
  EXPECT_EQ(line.steps,
            (TSteps{"send 'c'", "wait 10", "send 'h'", "wait 10", "send 'o'", "wait 10"}));
}

TEST(ConsoleSteps, RefusedReopenLeavesThePortClosedAtTheNewRateWithoutCarriageReturn) {
  TRecordedPort line(TBaudRate::br9600);
  line.backend->refuseOpen = 2;  // the first open was the fixture's
  EXPECT_THROW(RunConsoleCommand(*line.port, kBaud115Command, line.clock), EComPort);
  EXPECT_EQ(line.steps, Then(Typed("baud 115200"), {"wait 200", "close"}));
  EXPECT_FALSE(line.port->Connected());
  EXPECT_EQ(line.port->BaudRate(), TBaudRate::br115200);
}

TEST(ConsoleSteps, TheSystemClockSleepsAtLeastTheTimeAsked) {
  const auto start = std::chrono::steady_clock::now();
  SystemLineClock().SleepFor(std::chrono::milliseconds(kCharDelayMs));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kCharDelayMs));
}

}  // namespace
}  // namespace vorlix
