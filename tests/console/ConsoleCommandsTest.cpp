// The fixed console commands as the box sees them on its side of the line:
// the exact bytes, the pacing, the pause before the rate switch, the rate of
// the final carriage return, and every failure case.
#include <gtest/gtest.h>

#include "console/ConsoleCommands.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/LineRecorder.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::LineRecorder;
using test::PtyPair;
using Ms = std::chrono::duration<double, std::milli>;

// The recorder sees a byte when its reading thread wakes; allow that much
// jitter on the far side of a gap the sender makes at least 10 ms long.
constexpr double kWakeJitterMs = 1.0;

struct CommandRow {
  const char* name;
  TConsoleCommand command;
  int rateBefore;
  int rateAfter;
};

void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.name; }

class CommandTest : public ::testing::TestWithParam<CommandRow> {};

// Runs the command once on a fresh line and checks bytes and rates; returns
// the pacing faults seen from the box's side (none on a clean run).
std::vector<std::string> RunOnce(const CommandRow& row) {
  PtyPair pty;
  TComPort port;
  port.SetPort(pty.PortName());
  port.SetBaudRate(row.rateBefore == 115200 ? TBaudRate::br115200 : TBaudRate::br9600);
  port.Open();
  LineRecorder recorder(pty);
  RunConsoleCommand(port, row.command);
  const std::string text(row.command.text);
  const bool switches = row.command.switchTo.has_value();
  const std::string expected = text + "\r" + (switches ? "\r" : "");
  const auto arrivals = recorder.WaitFor(expected.size(), 2s);
  EXPECT_EQ(recorder.Bytes(), expected);
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.BitsPerSecond(), row.rateAfter);
  if (arrivals.size() != expected.size()) return {"bytes missing"};

  std::vector<std::string> faults;
  auto atLeast = [&](size_t i, double ms) {
    const double gap = Ms(arrivals[i].time - arrivals[i - 1].time).count();
    if (gap < ms - kWakeJitterMs)
      faults.push_back("byte " + std::to_string(i) + ": " + std::to_string(gap) + " ms");
  };
  for (size_t i = 0; i <= text.size(); ++i)
    EXPECT_EQ(arrivals[i].bitsPerSecond, row.rateBefore) << i;
  for (size_t i = 1; i <= text.size(); ++i) atLeast(i, kCharDelayMs);  // 10 ms before each next one
  if (switches) {
    atLeast(arrivals.size() - 1, kRateSwitchDelayMs);
    EXPECT_EQ(arrivals.back().bitsPerSecond, row.rateAfter);
  }
  return faults;
}

// A late wake-up of the recording thread on a busy machine can make one gap
// look short; a pacing fault shows on every run. So up to three runs.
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
  void TransmitChar(char c) override { real_->TransmitChar(c); }
  void Write(const std::string& bytes) override { real_->Write(bytes); }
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

TEST(ConsoleCommandFailures, ByteRefusedMidCommandStopsThere) {
  PtyPair pty;
  TComPort port;
  port.SetPort(pty.PortName());
  port.Open();
  std::string seen;
  std::thread box([&] {
    seen = pty.Receive(3, 2s);
    pty.HangUp();  // the adapter is pulled after three characters
  });
  EXPECT_THROW(SendConsoleCommand(port, "chorus 800000"), EComPort);
  box.join();
  EXPECT_EQ(seen, "cho");
}

}  // namespace
}  // namespace vorlix
