// TComPort on its POSIX backend where it differs from other platforms (the
// contract that holds everywhere is in PortContractTest.cpp), against a
// pseudo-terminal whose master side plays the box: modem lines ignored,
// exclusive use, moving to another device, the far side hanging up, and a
// stalled line.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/serial/PortContract.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using namespace std::chrono_literals;
using test::ComErrorOf;
using test::PtyPair;

class ComPortTest : public ::testing::Test {
 protected:
  ComPortTest() { port.SetPort(pty.PortName()); }
  PtyPair pty;
  TComPort port;
};

TEST_F(ComPortTest, OpensIgnoringTheModemLines) {
  port.Open();
  ASSERT_TRUE(port.Connected());
  const auto flags = pty.SlaveLineFlags();
  EXPECT_EQ(flags.cflag & (CREAD | CLOCAL), static_cast<unsigned>(CREAD | CLOCAL));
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

TEST_F(ComPortTest, ADeviceHeldByAnotherIsRefusedUntilReleased) {
  port.Open();
  TComPort second;  // another program holding the same device
  second.SetPort(pty.PortName());
  EXPECT_EQ(ComErrorOf([&] { second.Open(); }), "Unable to open com port (win error code: 16)");
  EXPECT_FALSE(second.Connected());
  port.Close();
  second.Open();  // released by the first: now it can have it
  EXPECT_TRUE(second.Connected());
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
