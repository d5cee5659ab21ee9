// Closing the port hands over what has arrived before the line is let go:
// the box's last words before a close or a rate switch are not lost.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>

#include "serial/TComPort.h"
#include "tests/support/PtyPair.h"

namespace vorlix {
namespace {

using test::PtyPair;

// Waits until the slave side has data to read (the kernel hands pty bytes
// over in a worker), up to a bound that lateness cannot reach.
bool DataWaits(const TComPort& port) {
  pollfd pfd{port.PollHandle(), POLLIN, 0};
  return ::poll(&pfd, 1, 5000) == 1;
}

class CloseTest : public ::testing::Test {
 protected:
  CloseTest() {
    port.SetPort(pty.PortName());
    port.OnRxChunk = [this](const std::string& chunk) {
      received += chunk;
      connectedDuringDelivery = port.Connected();
    };
    port.Open();
  }
  PtyPair pty;
  TComPort port;
  std::string received;
  bool connectedDuringDelivery = false;
};

TEST_F(CloseTest, DataThatArrivedIsDeliveredBeforeTheLineCloses) {
  const std::string answer("## Switch baudrate to 115200 bps\0\r\n", 35);
  pty.Send(answer);
  ASSERT_TRUE(DataWaits(port));
  port.Close();
  EXPECT_EQ(received, answer);
  EXPECT_TRUE(connectedDuringDelivery);  // delivered while the line was still open
  EXPECT_FALSE(port.Connected());
}

TEST_F(CloseTest, MovingToAnotherPortDeliversWhatTheOldOneHeld) {
  pty.Send("last words");
  ASSERT_TRUE(DataWaits(port));
  PtyPair other;
  port.SetPort(other.PortName());
  EXPECT_EQ(received, "last words");
  EXPECT_TRUE(port.Connected());
}

TEST_F(CloseTest, NothingHeldNothingDelivered) {
  int calls = 0;
  port.OnRxChunk = [&](const std::string&) { ++calls; };
  port.Close();
  port.Close();
  EXPECT_EQ(calls, 0);
}

TEST_F(CloseTest, AHungUpLineIsReleasedWithWhatItLeft) {
  int changes = 0;
  port.OnConnectionChanged = [&] { ++changes; };
  pty.HangUp();
  ASSERT_TRUE(DataWaits(port));  // a hang-up wakes a poll as data does
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.PollHandle(), -1);
  EXPECT_EQ(changes, 1);  // told once, whichever way it went
}

}  // namespace
}  // namespace vorlix
