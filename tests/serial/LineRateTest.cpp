// The rate check of the POSIX line (PosixLine.h) over fake drivers: a rate
// counts as set only when the hardware runs it within the tolerance; a
// driver that keeps its old rate, or a UART that can only divide its base
// rate to a distant one, is a refusal with the rate it would run. Then the
// backend with such a driver in front of a pseudo-terminal: the error, its
// detail and the state the port is left in. The same faults on the real
// 8250 and ftdi_sio drivers are proven in the virtual machine (tests/vm).
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "serial/posix/PosixComBackend.h"
#include "serial/posix/PosixLine.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

// The kinds of driver the fake plays.
enum class TFake {
  Exact,          // runs every rate (a pseudo-terminal, an ideal adapter)
  Uart16550,      // 8250 on a 1.8432 MHz clock: base 115200, whole divisors,
                  // a rate above the base keeps the old one
  Ftdi,           // runs every rate from 184 within 0.3 % and reports what was set
  RefusesSet,     // TCSETS2 fails
  CannotReadBack  // TCGETS2 fails after the set
};

class FakeDriver final : public posix::TLineDriver {
 public:
  explicit FakeDriver(TFake kind) : kind_(kind) {}

  int Configure(int bitsPerSecond) override {
    ++configured;
    if (kind_ == TFake::RefusesSet) return EIO;
    if (kind_ == TFake::Uart16550 && bitsPerSecond > kUartBase) return 0;  // keeps the old rate
    reported_ = bitsPerSecond;
    return 0;
  }
  int ReportedRate() override {
    if (kind_ == TFake::CannotReadBack) {
      errno = ENODEV;
      return -1;
    }
    return reported_;
  }
  int UartBaseRate() override { return kind_ == TFake::Uart16550 ? kUartBase : 0; }
  int LowestRate() override { return kind_ == TFake::Ftdi ? posix::kFtdiLowestRate : 0; }
  int configured = 0;  // rates set

  static constexpr int kUartBase = 115200;

 private:
  TFake kind_;
  int reported_ = 9600;  // the rate the tty had before
};

struct RateRow {
  TFake driver;
  int asked;
  int error;   // 0: the line runs it
  int runsAt;  // what a refusal names
};

std::string DriverName(TFake driver) {
  static const char* const kNames[] = {"Exact", "Uart16550", "Ftdi", "RefusesSet",
                                       "CannotReadBack"};
  return kNames[static_cast<int>(driver)];
}

void PrintTo(const RateRow& row, std::ostream* out) {
  *out << DriverName(row.driver) << " asked " << row.asked;
}

class LineRate : public ::testing::TestWithParam<RateRow> {};

TEST_P(LineRate, RateCountsAsSetOnlyWhenTheHardwareRunsIt) {
  FakeDriver driver(GetParam().driver);
  const posix::TLineRate rate = posix::SetLineRate(driver, GetParam().asked);
  EXPECT_EQ(rate.error, GetParam().error);
  EXPECT_EQ(rate.runsAt, GetParam().runsAt);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, LineRate,
    ::testing::Values(RateRow{TFake::Exact, 256000, 0, 0}, RateRow{TFake::Exact, 110, 0, 0},
                      // the 16550: whole divisors of 115200 are exact, 110 is 0.03 % off
                      RateRow{TFake::Uart16550, 9600, 0, 0}, RateRow{TFake::Uart16550, 14400, 0, 0},
                      RateRow{TFake::Uart16550, 115200, 0, 0}, RateRow{TFake::Uart16550, 110, 0, 0},
                      // 56000 divides to 57600 (2.9 % off), which the settings read back hide
                      RateRow{TFake::Uart16550, 56000, EINVAL, 57600},
                      // above the base the driver says "done" and keeps the old rate
                      RateRow{TFake::Uart16550, 128000, EINVAL, 9600},
                      RateRow{TFake::Uart16550, 256000, EINVAL, 9600},
                      RateRow{TFake::Ftdi, 256000, 0, 0}, RateRow{TFake::Ftdi, 56000, 0, 0},
                      RateRow{TFake::Ftdi, 300, 0, 0},
                      // below 183.1 the FTDI's divisor overflows; the driver does not say
                      RateRow{TFake::Ftdi, 110, EINVAL, 0},
                      RateRow{TFake::RefusesSet, 9600, EIO, 0},
                      RateRow{TFake::CannotReadBack, 9600, ENODEV, 0}),
    [](const auto& info) {
      return DriverName(info.param.driver) + "_" + std::to_string(info.param.asked);
    });

TEST(LineRate, RateBelowTheChipsLowestLeavesTheLineUntouched) {
  FakeDriver driver(TFake::Ftdi);
  EXPECT_EQ(posix::SetLineRate(driver, 110).error, EINVAL);
  EXPECT_EQ(driver.configured, 0);
  EXPECT_EQ(driver.ReportedRate(), 9600);
}

TEST(LineRate, ToleranceIsTwoPercentEitherWay) {
  // A UART whose base divides to exactly 2 % off passes; just beyond fails.
  struct Base : posix::TLineDriver {
    int base;
    int reported = 0;
    explicit Base(int b) : base(b) {}
    int Configure(int bps) override { return reported = bps, 0; }
    int ReportedRate() override { return reported; }
    int UartBaseRate() override { return base; }
  };
  Base at(102000);  // asked 100000: divisor 1, runs 102000 (2.0 %)
  EXPECT_EQ(posix::SetLineRate(at, 100000).error, 0);
  Base beyond(102100);  // 2.1 %
  EXPECT_EQ(posix::SetLineRate(beyond, 100000).error, EINVAL);
  EXPECT_EQ(posix::SetLineRate(beyond, 100000).runsAt, 102100);
}

TEST(LineRate, RefusalNamesBothRatesInTheDetail) {
  EXPECT_EQ(posix::RateRefusedReason(128000, 115200),
            "Die Hardware kann 128000 Baud nicht erzeugen; sie liefe mit 115200 Baud.");
  EXPECT_EQ(posix::RateKeptReason(9600), "Die Leitung bleibt bei 9600 Baud.");
  const EComPort error(kErrSetState, EINVAL, "/dev/ttyS1", posix::RateRefusedReason(56000, 57600));
  EXPECT_STREQ(error.what(), "SetCommState function failed (win error code: 22)");
  EXPECT_EQ(ComPortErrorDetail(error),
            "/dev/ttyS1: Die Hardware kann 56000 Baud nicht erzeugen; sie liefe mit 57600 Baud.");
}

TEST(LineRate, WithoutAReasonTheDetailIsTheSystemsWords) {
  const EComPort error(kErrSetState, EIO, "/dev/ttyS1");
  EXPECT_EQ(error.Reason(), "");
  EXPECT_NE(ComPortErrorDetail(error).find("/dev/ttyS1: "), std::string::npos);
  EXPECT_EQ(ComPortErrorDetail(error).find("Baud"), std::string::npos);
}

}  // namespace
}  // namespace vorlix

namespace vorlix {
namespace {

// A 16550's driver in front of a pseudo-terminal: the pty takes the
// settings; rates above 115200 are "done" without effect, and the
// divisor check sees the 16550's base.
class Uart16550OnPty final : public posix::TLineDriver {
 public:
  explicit Uart16550OnPty(int fd) : tty_(posix::TtyLineDriver(fd)) {}
  int Configure(int bitsPerSecond) override {
    return bitsPerSecond > kBase ? 0 : tty_->Configure(bitsPerSecond);
  }
  int ReportedRate() override { return tty_->ReportedRate(); }
  int UartBaseRate() override { return kBase; }

 private:
  static constexpr int kBase = 115200;
  std::unique_ptr<posix::TLineDriver> tty_;
};

class BackendRate : public ::testing::Test {
 protected:
  BackendRate() {
    port.SetPort(pty.PortName());
    before = pty.SlaveBitsPerSecond();
  }
  // The error and its detail, or "" when none was raised.
  std::string Refusal(const std::function<void()>& action) {
    try {
      action();
    } catch (const EComPort& error) {
      return std::string(error.what()) + " | " + ComPortErrorDetail(error);
    }
    return "";
  }
  std::string Refused(const std::string& reason) {
    return "SetCommState function failed (win error code: 22) | " + pty.DevicePath() + ": " +
           reason;
  }

  test::PtyPair pty;
  TComPort port{
      posix::CreatePosixComBackend([](int fd) { return std::make_unique<Uart16550OnPty>(fd); })};
  int before = 0;
};

TEST_F(BackendRate, RefusedOnOpenLeavesThePortClosedAndTheDeviceFree) {
  port.SetBaudRate(TBaudRate::br128000);
  EXPECT_EQ(Refusal([&] { port.Open(); }),
            Refused("Die Hardware kann 128000 Baud nicht erzeugen; sie liefe mit " +
                    std::to_string(before) + " Baud."));
  EXPECT_FALSE(port.Connected());
  TComPort other;
  other.SetPort(pty.PortName());
  other.Open();  // released: exclusive mode and lock are gone
  EXPECT_TRUE(other.Connected());
}

TEST_F(BackendRate, DivisorTooFarIsRefusedBeforeTheLineIsTouched) {
  port.SetBaudRate(TBaudRate::br56000);
  EXPECT_EQ(Refusal([&] { port.Open(); }),
            Refused("Die Hardware kann 56000 Baud nicht erzeugen; sie liefe mit 57600 Baud."));
  EXPECT_EQ(pty.SlaveBitsPerSecond(), before);
}

TEST_F(BackendRate, RefusedWhileOpenKeepsTheLineOpenAtItsRate) {
  port.SetBaudRate(TBaudRate::br9600);
  port.Open();
  const std::uint64_t generation = port.LineGeneration();
  EXPECT_EQ(Refusal([&] { port.SetBaudRate(TBaudRate::br256000); }),
            Refused("Die Hardware kann 256000 Baud nicht erzeugen; sie liefe mit 9600 Baud. "
                    "Die Leitung bleibt bei 9600 Baud."));
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 9600);
  EXPECT_EQ(port.BaudRate(), TBaudRate::br256000);  // the picked rate stays stored
  EXPECT_NE(port.LineGeneration(), generation);     // a stream must not run on across it
  EXPECT_EQ(Refusal([&] { port.SetBaudRate(TBaudRate::br56000); }),
            Refused("Die Hardware kann 56000 Baud nicht erzeugen; sie liefe mit 57600 Baud. "
                    "Die Leitung bleibt bei 9600 Baud."));
  port.TransmitChar('k');
  EXPECT_EQ(pty.Receive(1, std::chrono::milliseconds(3000)), "k");
  port.SetBaudRate(TBaudRate::br115200);  // a rate it runs is taken as before
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 115200);
}

}  // namespace
}  // namespace vorlix
