// TComPort on its Win32 backend where it differs from other platforms (the
// contract that holds everywhere is in tests/serial/PortContractTest.cpp),
// against a pseudo-terminal that Wine maps as a COM port and whose far end
// the harness plays as the box: immediate characters meeting a full line,
// received data reported by the watcher thread, and the design's defaults.
#include <gtest/gtest.h>

#include <string>

#include "BoxLink.h"
#include "WinTestHelpers.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"

namespace vorlix {
namespace {

using namespace wintest;

class WinComPortTest : public ::testing::Test {
 protected:
  WinComPortTest() { port.SetPort(BoxPortName()); }
  TBoxLink box;
  TComPort port;
};

// More than the pseudo-terminal holds, so immediate characters meet a full
// line while the box does not read.
std::string MoreThanTheLineHolds() {
  std::string bytes;
  for (int i = 0; i < 96 * 1024; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  return bytes;
}

TEST_F(WinComPortTest, ImmediateCharactersWaitWhileTheLineIsFull) {
  port.Open();
  const std::string bytes = MoreThanTheLineHolds();
  box.Hold(500);  // well within the time-out of one byte (1100 ms)
  for (const char c : bytes) port.TransmitChar(c);
  EXPECT_EQ(BytesOf(box.Take(bytes.size(), 5000)), bytes);
}

TEST_F(WinComPortTest, ImmediateCharacterFailsWhenTheLineStaysFullPastTheTimeout) {
  port.Open();
  const std::string bytes = MoreThanTheLineHolds();
  // The line stays full until the error came, however long filling it takes
  // (a slow machine or an emulated one writes the bytes slowly).
  box.Hold(24 * 60 * 60 * 1000);
  size_t sent = 0;
  const std::string text = ErrorTextOf<EComPort>([&] {
    for (; sent < bytes.size(); ++sent) port.TransmitChar(bytes[sent]);
  });
  box.Hold(0);
  EXPECT_EQ(text.rfind("TransmitCommChar function failed (win error code: ", 0), 0u) << text;
  EXPECT_LT(sent, bytes.size());
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(BytesOf(box.Take(sent, 5000)), bytes.substr(0, sent));  // those before it went out
}

TEST_F(WinComPortTest, WatcherReportsDataOnceUntilTheUiThreadReads) {
  TReceiver receiver(port);
  port.Open();
  box.Send("hello");
  ASSERT_TRUE(receiver.WaitReported(3000));
  Sleep(300);  // the UI thread is busy: the watcher must not keep calling
  EXPECT_LE(receiver.notifications.load(), 2);
  port.PumpReceived();
  EXPECT_EQ(receiver.received, "hello");
  box.Send("again");
  receiver.PumpUntil(10, 3000);
  EXPECT_EQ(receiver.received, "helloagain");
}

TEST_F(WinComPortTest, NothingIsReportedOrReceivedWhileClosed) {
  TReceiver receiver(port);
  port.Open();
  port.Close();
  box.Send("late");
  EXPECT_FALSE(receiver.WaitReported(300));
  port.PumpReceived();
  EXPECT_EQ(receiver.received, "");
  EXPECT_EQ(receiver.notifications.load(), 0);
}

// Closing hands over what had arrived and was not read yet (the box's last
// words before a rate switch are not lost); after reopening, only what the
// box sends then is received.
TEST_F(WinComPortTest, CloseDeliversWhatHadArrivedThenOnlyNewDataFollows) {
  TReceiver receiver(port);
  port.Open();
  box.Send("stale");
  ASSERT_TRUE(receiver.WaitReported(3000));
  port.Close();  // no pump in between: the close itself delivers
  ASSERT_GE(receiver.received.size(), 5u);
  EXPECT_EQ(receiver.received.substr(receiver.received.size() - 5), "stale");
  receiver.received.clear();
  port.Open();
  box.Send("fresh");
  receiver.PumpUntil(5, 3000);
  EXPECT_EQ(receiver.received, "fresh");
}

TEST_F(WinComPortTest, HandlerClearedIsNeverCalledAgain) {
  std::atomic<int> calls{0};
  port.SetDataWaitingHandler([&] { ++calls; });
  port.SetDataWaitingHandler(nullptr);
  port.Open();
  box.Send("x");
  Sleep(300);
  EXPECT_EQ(calls.load(), 0);
  std::string got;
  port.OnRxChunk = [&](const std::string& chunk) { got += chunk; };
  port.PumpReceived();  // pumping without a handler still reads
  EXPECT_EQ(got, "x");
}

TEST(WinComPortDefaults, DesignPortIsCom1At9600) {
  EXPECT_EQ(DefaultComPortName(), "COM1");
  TComPort port;
  EXPECT_EQ(port.Port(), "COM1");
  EXPECT_EQ(port.BitsPerSecond(), 9600);
  EXPECT_EQ(port.PollHandle(), -1);
}

}  // namespace
}  // namespace vorlix
