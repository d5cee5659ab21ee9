// TComPort on its POSIX backend, against a pseudo-terminal whose master side
// plays the box: line settings as the device sees them, open and close,
// failures with their exact texts, receiving, and the far side hanging up.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::PtyPair;

// Calls `action` and returns the text of the EComPort it raises ("" if none).
template <typename F>
std::string ComErrorOf(F&& action) {
  try {
    action();
  } catch (const EComPort& error) {
    return error.what();
  }
  return "";
}

class ComPortTest : public ::testing::Test {
 protected:
  ComPortTest() { port.SetPort(pty.PortName()); }
  PtyPair pty;
  TComPort port;
};

TEST_F(ComPortTest, OpensWith8N1NoFlowControlRawLine) {
  port.Open();
  ASSERT_TRUE(port.Connected());
  const auto flags = pty.SlaveLineFlags();
  EXPECT_EQ(flags.cflag & CSIZE, static_cast<unsigned>(CS8));
  EXPECT_EQ(flags.cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(flags.cflag & (CREAD | CLOCAL), static_cast<unsigned>(CREAD | CLOCAL));
  EXPECT_EQ(flags.iflag & (IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | INPCK), 0u);
  EXPECT_EQ(flags.oflag & OPOST, 0u);
  EXPECT_EQ(flags.lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 9600);
}

class RateTest : public ComPortTest, public ::testing::WithParamInterface<TBaudRateEntry> {};

TEST_P(RateTest, RateReachesTheDeviceOnOpenAndWhileOpen) {
  const int bits = GetParam().bitsPerSecond == 0 ? 9600 : GetParam().bitsPerSecond;
  port.SetBaudRate(GetParam().rate);
  port.Open();
  EXPECT_EQ(pty.SlaveBitsPerSecond(), bits);
  port.SetBaudRate(TBaudRate::br300);
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 300);
  port.SetBaudRate(GetParam().rate);  // while open: applied at once, still open
  EXPECT_EQ(pty.SlaveBitsPerSecond(), bits);
  EXPECT_TRUE(port.Connected());
}

INSTANTIATE_TEST_SUITE_P(EveryListedRate, RateTest, ::testing::ValuesIn(kBaudRates),
                         [](const auto& info) { return std::string(info.param.text); });

TEST_F(ComPortTest, RateAndNameSetWhileClosedAreOnlyStored) {
  const int before = pty.SlaveBitsPerSecond();
  port.SetBaudRate(TBaudRate::br115200);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(pty.SlaveBitsPerSecond(), before);  // untouched until opened
  port.Open();
  EXPECT_EQ(pty.SlaveBitsPerSecond(), 115200);
}

TEST_F(ComPortTest, OpenTwiceAndCloseTwiceAreHarmless) {
  int changes = 0;
  port.OnConnectionChanged = [&] { ++changes; };
  port.Open();
  port.Open();
  EXPECT_TRUE(port.Connected());
  port.Close();
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(changes, 2);
  port.Open();  // the device was released: it opens again
  EXPECT_TRUE(port.Connected());
}

// Exclusive mode belongs to the tty and outlives our descriptor; left set,
// it would refuse the next open by anyone but root.
TEST_F(ComPortTest, ClosingClearsTheExclusiveMode) {
  auto exclusive = [&] {
    const int fd = open(pty.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    int flag = -1;
    ioctl(fd, TIOCGEXCL, &flag);
    close(fd);
    return flag;
  };
  port.Open();
  EXPECT_EQ(exclusive(), 1);
  TComPort second;  // refused: the holder keeps its exclusive mode
  second.SetPort(pty.PortName());
  EXPECT_THROW(second.Open(), EComPort);
  EXPECT_EQ(exclusive(), 1);
  port.Close();
  EXPECT_EQ(exclusive(), 0);
}

TEST_F(ComPortTest, OpenFailuresCarryTheirTextAndNumber) {
  TComPort missing;
  missing.SetPort("pts/999999");
  EXPECT_EQ(ComErrorOf([&] { missing.Open(); }), "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(missing.Connected());

  port.Open();
  TComPort second;  // another program holding the same device
  second.SetPort(pty.PortName());
  EXPECT_EQ(ComErrorOf([&] { second.Open(); }), "Unable to open com port (win error code: 16)");
  EXPECT_FALSE(second.Connected());
  port.Close();
  second.Open();  // released by the first: now it can have it
  EXPECT_TRUE(second.Connected());
}

TEST_F(ComPortTest, SendingOnAClosedPortFails) {
  EXPECT_EQ(ComErrorOf([&] { port.TransmitChar('a'); }),
            "TransmitCommChar function failed (win error code: 9)");
  EXPECT_EQ(ComErrorOf([&] { port.WriteStr("a"); }),
            "WriteFile function failed (win error code: 9)");
  EXPECT_EQ(pty.Receive(1, 50ms), "");
}

TEST_F(ComPortTest, BytesGoOutUnchangedInOrder) {
  port.Open();
  const std::string all = [] {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
  }();
  for (const char c : all) port.TransmitChar(c);
  port.WriteStr(all);
  EXPECT_EQ(pty.Receive(512, 2s), all + all);
}

TEST_F(ComPortTest, ReceivedBytesArriveAsChunksWithNulIntact) {
  std::string log;
  port.OnRxChunk = [&](const std::string& chunk) { log += chunk; };
  port.Open();
  const std::string sent("boot\0\r\n\x1b[1mdsID\xE4", 15);
  pty.Send(sent);
  for (int i = 0; i < 50 && log.size() < sent.size(); ++i) {
    std::this_thread::sleep_for(5ms);
    port.PumpReceived();
  }
  EXPECT_EQ(log, sent);
}

TEST_F(ComPortTest, ChangingThePortWhileOpenMovesTheConnection) {
  PtyPair other;
  port.Open();
  port.SetPort(other.PortName());
  EXPECT_TRUE(port.Connected());
  port.TransmitChar('x');
  EXPECT_EQ(other.Receive(1, 1s), "x");
  EXPECT_EQ(pty.Receive(1, 50ms), "");
  TComPort again;  // the first device was released
  again.SetPort(pty.PortName());
  EXPECT_NO_THROW(again.Open());
}

TEST_F(ComPortTest, HangUpReleasesTheDeviceAndStopsTheWatching) {
  int changes = 0;
  port.OnConnectionChanged = [&] { ++changes; };
  port.Open();
  ASSERT_GE(port.PollHandle(), 0);
  pty.HangUp();
  port.PumpReceived();  // what a watcher does when the descriptor signals
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.PollHandle(), -1);  // nothing left to watch: no busy loop
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(ComErrorOf([&] { port.TransmitChar('a'); }),
            "TransmitCommChar function failed (win error code: 9)");
}

TEST_F(ComPortTest, SendingIntoAHungUpLineFailsWithTheSystemsNumber) {
  port.Open();
  pty.HangUp();
  EXPECT_EQ(ComErrorOf([&] { port.TransmitChar('a'); }),
            "TransmitCommChar function failed (win error code: 5)");
}

TEST_F(ComPortTest, AStalledLineTimesOutInsteadOfBlocking) {
  port.Open();  // the box reads nothing: the pty's buffer fills up
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  for (int i = 0; i < 1'000'000 && error.empty(); ++i) {
    error = ComErrorOf([&] { port.TransmitChar('x'); });
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error, "TransmitCommChar function failed (win error code: 110)");
  EXPECT_GE(waited, 1100ms);  // 100 ms for the byte plus 1000 ms
  EXPECT_LT(waited, 10s);
}

}  // namespace
}  // namespace vorlix
