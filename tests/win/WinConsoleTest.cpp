// The box console's fixed commands and the image download on Windows, as the
// box sees them on its side of the line: the exact bytes, 10 ms between the
// characters of a command, the pause before the rate switch and the rate of
// the final carriage return, the image's bytes in file order, and the
// failures (closed port, file that cannot be opened).
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "BoxLink.h"
#include "WinTestHelpers.h"
#include "console/ConsoleCommands.h"
#include "console/ImageFile.h"
#include "console/TTransferEngine.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/PacingJudge.h"

namespace vorlix {
namespace {

using namespace wintest;

// The harness stamps a byte when it wakes to read it; allow that much jitter
// on the far side of a gap the sender makes at least as long as asked.
constexpr double kWakeJitterMs = 1.0;
// What the box needs, written here as the design gives it rather than taken
// from the sender's constants, so a wrong constant fails too.
constexpr double kBoxCharGapMs = 10;
constexpr double kBoxSwitchPauseMs = 200;
// The kernel hands a byte to the box's side of the pseudo-terminal a little
// later than it was sent, and on a loaded machine sometimes tens of
// milliseconds later, bunching bytes that were sent paced. The pacing judge
// (tests/support/PacingJudge.h) excuses late bytes; only the first bytes of
// a command coming later together than kLateDeliveryMs look like a fault. A
// pacing fault shows in every run, such a delay hardly ever twice in a row:
// a row passes when one of its runs is clean, and the last run's faults are
// reported.
constexpr int kRuns = 3;

struct CommandRow {
  const char* name;
  TConsoleCommand command;
  TBaudRate rateBefore;
  int bitsBefore;
  int bitsAfter;
};

void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.name; }

// What the box saw wrong in `arrivals` of the row's command ("" when nothing):
// the characters 10 ms apart at the rate before, then, for a rate switch, the
// last carriage return 200 ms later at the new rate.
std::string PacingFaults(const CommandRow& row, const std::vector<TArrival>& arrivals) {
  const size_t length = row.command.text.size();
  std::ostringstream faults;
  std::vector<double> arrivalsMs;
  for (const TArrival& arrival : arrivals) arrivalsMs.push_back(arrival.timeMs);
  const std::vector<double> leastGapsMs =
      test::CommandLeastGaps(length, kBoxCharGapMs, row.command.switchTo ? kBoxSwitchPauseMs : 0);
  for (const std::string& fault : test::PacingFaults(arrivalsMs, leastGapsMs, kWakeJitterMs))
    faults << fault << "; ";
  for (size_t i = 0; i <= length; ++i) {
    if (arrivals[i].bitsPerSecond != row.bitsBefore) {
      faults << "byte " << i << " at " << arrivals[i].bitsPerSecond << " bit/s; ";
    }
  }
  if (row.command.switchTo && arrivals.back().bitsPerSecond != row.bitsAfter) {
    faults << "final CR at " << arrivals.back().bitsPerSecond << " bit/s; ";
  }
  return faults.str();
}

class WinCommandTest : public ::testing::TestWithParam<CommandRow> {
 protected:
  WinCommandTest() { port.SetPort(BoxPortName()); }

  // Runs the row's command once from a port opened at the rate before and
  // returns what the box saw wrong ("" when nothing).
  std::string RunOnce(const CommandRow& row) {
    port.Close();
    port.SetBaudRate(row.rateBefore);
    port.Open();
    box.Clear();
    RunConsoleCommand(port, row.command);
    const std::string expected =
        std::string(row.command.text) + "\r" + (row.command.switchTo ? "\r" : "");
    const std::vector<TArrival> arrivals = box.Take(expected.size(), 5000);
    if (BytesOf(arrivals) != expected) return "bytes: \"" + BytesOf(arrivals) + "\"";
    return PacingFaults(row, arrivals);
  }

  TBoxLink box;
  TComPort port;
};

TEST_P(WinCommandTest, BoxSeesTheCommandPacedThenTheSwitch) {
  const CommandRow& row = GetParam();
  std::string faults;
  for (int run = 0; run < kRuns; ++run) {
    faults = RunOnce(row);
    if (faults.empty()) break;
  }
  EXPECT_EQ(faults, "");
  EXPECT_TRUE(BytesOf(box.TakeUntilQuiet(100)).empty());
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(port.BitsPerSecond(), row.bitsAfter);
  EXPECT_EQ(box.Line().outputBitsPerSecond, row.bitsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WinCommandTest,
    ::testing::Values(
        CommandRow{"Baud115", kBaud115Command, TBaudRate::br9600, 9600, 115200},
        CommandRow{"Baud115AlreadyAt115200", kBaud115Command, TBaudRate::br115200, 115200, 115200},
        CommandRow{"Baud9600", kBaud9600Command, TBaudRate::br115200, 115200, 9600},
        CommandRow{"Chorus", kChorusCommand, TBaudRate::br9600, 9600, 9600},
        CommandRow{"ChorusAt115200", kChorusCommand, TBaudRate::br115200, 115200, 115200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WinConsoleFailures, ClosedPortSendsNothingAndChangesNothing) {
  TBoxLink box;
  TComPort port;
  port.SetPort(BoxPortName());
  EXPECT_EQ(ErrorTextOf<EComPort>([&] { RunConsoleCommand(port, kBaud115Command); }),
            "TransmitCommChar function failed (win error code: 6)");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.BaudRate(), TBaudRate::br9600);
  EXPECT_TRUE(BytesOf(box.TakeUntilQuiet(300)).empty());
}

// The image download through the transfer engine, as the window runs it.
class WinDownloadTest : public ::testing::Test {
 protected:
  WinDownloadTest() {
    port.SetPort(BoxPortName());
    port.SetBaudRate(TBaudRate::br115200);
  }

  // Runs the image job for `path` and returns how it ended.
  TTransferStatus Download(const std::string& path) {
    TTransferEngine engine(port);
    engine.StartImage(path);
    for (int i = 0; i < 3000 && engine.Busy(); ++i) ::Sleep(10);
    return engine.TakeEnding().value_or(TTransferStatus{});
  }

  // The text of the job's failure ("" when it did not fail).
  static std::string ErrorOf(const TTransferStatus& status) { return status.error.text; }

  TBoxLink box;
  TComPort port;
  TScratch scratch;
};

TEST_F(WinDownloadTest, BoxGetsTheCommandThenEveryByteInFileOrder) {
  std::string image;
  for (int i = 0; i < 3000; ++i) image.push_back(static_cast<char>((i * 7 + i / 256) & 0xff));
  const std::string path = scratch.Write("image.img", image);
  port.Open();
  const TTransferStatus status = Download(path);
  EXPECT_EQ(status.end, TJobEnd::kDone);
  const std::string expected = "dl 800000\r" + image;
  EXPECT_EQ(BytesOf(box.Take(expected.size(), 10000)), expected);
  EXPECT_EQ(status.total, 3000u);
  EXPECT_EQ(status.onWire, 3000u);
}

TEST_F(WinDownloadTest, EmptyFileSendsOnlyTheCommand) {
  const std::string path = scratch.Write("empty.img", "");
  port.Open();
  EXPECT_EQ(Download(path).end, TJobEnd::kDone);
  EXPECT_EQ(BytesOf(box.TakeUntilQuiet(200)), "dl 800000\r");
}

TEST_F(WinDownloadTest, FileThatCannotBeOpenedStopsAfterTheCommand) {
  const std::string path = scratch.PathOf("missing.img");
  port.Open();
  const TTransferStatus status = Download(path);
  EXPECT_FALSE(status.error.comPort);
  const std::string text = ErrorOf(status);
  EXPECT_EQ(text.rfind("Datei " + path + " kann nicht geöffnet werden. ", 0), 0u) << text;
  EXPECT_EQ(BytesOf(box.TakeUntilQuiet(200)), "dl 800000\r");
}

TEST_F(WinDownloadTest, ClosedPortFailsBeforeTheFileIsOpened) {
  const std::string path = scratch.PathOf("missing.img");  // would fail with EFOpenError if opened
  const TTransferStatus status = Download(path);
  EXPECT_TRUE(status.error.comPort);
  EXPECT_EQ(ErrorOf(status), "TransmitCommChar function failed (win error code: 6)");
  EXPECT_TRUE(BytesOf(box.TakeUntilQuiet(200)).empty());
}

}  // namespace
}  // namespace vorlix
