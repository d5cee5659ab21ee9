// TComPort on its Win32 backend, against a pseudo-terminal that Wine maps as
// a COM port and whose far end the harness plays as the box: line settings
// as the device sees them, open and close, bytes both ways (NUL included),
// received data reported by the watcher thread, and the failures with their
// exact texts and the system's error numbers.
#include <gtest/gtest.h>

#include <string>

#include "BoxLink.h"
#include "LinuxTermios.h"
#include "WinTestHelpers.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"

namespace vorlix {
namespace {

using namespace wintest;
namespace lt = wintest::linux_termios;

constexpr char kMissingPort[] = "COM250";  // mapped to nothing in the test prefix

std::string EveryByteValue() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class WinComPortTest : public ::testing::Test {
 protected:
  WinComPortTest() { port.SetPort(BoxPortName()); }
  TBoxLink box;
  TComPort port;
};

TEST_F(WinComPortTest, OpensWith8N1NoFlowControlRawLine) {
  port.Open();
  ASSERT_TRUE(port.Connected());
  const TLineState line = box.Line();
  EXPECT_EQ(line.cflag & lt::kCsize, lt::kCs8);
  EXPECT_EQ(line.cflag & (lt::kParenb | lt::kCstopb | lt::kCrtscts), 0u);
  EXPECT_EQ(line.cflag & lt::kCread, lt::kCread);
  EXPECT_EQ(line.iflag & (lt::kIxon | lt::kIxoff | lt::kIstrip | lt::kIcrnl | lt::kInlcr |
                          lt::kIgncr | lt::kInpck),
            0u);
  EXPECT_EQ(line.oflag & lt::kOpost, 0u);
  EXPECT_EQ(line.lflag & (lt::kEcho | lt::kIcanon | lt::kIsig), 0u);
  EXPECT_EQ(line.outputBitsPerSecond, 9600);
  EXPECT_EQ(line.inputBitsPerSecond, 9600);
}

// The rate the device shows for a rate the port sets. Wine runs the rates
// that have no classic POSIX constant (14400, 56000, 128000, 256000) as
// B38400 with a custom divisor, which only a real UART takes; a
// pseudo-terminal keeps showing 38400 for them.
int DeviceRateUnderWine(int bitsPerSecond) {
  constexpr int kClassicRates[] = {110,  300,   600,   1200,  2400,  4800,
                                   9600, 19200, 38400, 57600, 115200};
  for (const int classic : kClassicRates) {
    if (classic == bitsPerSecond) return bitsPerSecond;
  }
  return 38400;
}

}  // namespace

void PrintTo(const TBaudRateEntry& entry, std::ostream* out) { *out << entry.text; }

namespace {

class WinRateTest : public WinComPortTest, public ::testing::WithParamInterface<TBaudRateEntry> {};

TEST_P(WinRateTest, RateReachesTheDeviceOnOpenAndWhileOpen) {
  const int bits =
      GetParam().bitsPerSecond == 0 ? kDefaultCustomBaudRate : GetParam().bitsPerSecond;
  port.SetBaudRate(GetParam().rate);
  port.Open();
  EXPECT_EQ(port.BitsPerSecond(), bits);
  EXPECT_EQ(box.Line().outputBitsPerSecond, DeviceRateUnderWine(bits));
  port.SetBaudRate(TBaudRate::br300);
  EXPECT_EQ(box.Line().outputBitsPerSecond, 300);
  port.SetBaudRate(GetParam().rate);  // while open: applied at once, the port stays open
  EXPECT_EQ(box.Line().outputBitsPerSecond, DeviceRateUnderWine(bits));
  EXPECT_EQ(box.Line().inputBitsPerSecond, DeviceRateUnderWine(bits));
  EXPECT_TRUE(port.Connected());
}

INSTANTIATE_TEST_SUITE_P(EveryListedRate, WinRateTest, ::testing::ValuesIn(kBaudRates),
                         [](const auto& info) { return std::string(info.param.text); });

TEST_F(WinComPortTest, RateSetWhileClosedIsOnlyStored) {
  port.Open();
  port.Close();
  port.SetBaudRate(TBaudRate::br115200);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(box.Line().outputBitsPerSecond, 9600);  // untouched until opened
  port.Open();
  EXPECT_EQ(box.Line().outputBitsPerSecond, 115200);
}

TEST_F(WinComPortTest, OpenTwiceAndCloseTwiceAreHarmless) {
  int changes = 0;
  port.OnConnectionChanged = [&] { ++changes; };
  port.Open();
  port.Open();
  EXPECT_TRUE(port.Connected());
  port.Close();
  port.Close();
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(changes, 2);
  port.Open();  // the device was released: it can be had again
  EXPECT_TRUE(port.Connected());
}

TEST_F(WinComPortTest, EveryByteValueReachesTheBoxUnchanged) {
  port.Open();
  const std::string bytes = EveryByteValue();
  port.WriteStr(bytes);
  EXPECT_EQ(BytesOf(box.Take(bytes.size(), 5000)), bytes);
}

TEST_F(WinComPortTest, ImmediateCharactersArriveOneByOneInOrder) {
  port.Open();
  for (const char c : std::string("a\0\r\x11\x13\xff", 6)) port.TransmitChar(c);
  EXPECT_EQ(BytesOf(box.Take(6, 3000)), std::string("a\0\r\x11\x13\xff", 6));
  EXPECT_TRUE(BytesOf(box.TakeUntilQuiet(100)).empty());
}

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
  box.Hold(3000);
  size_t sent = 0;
  const std::string text = ErrorTextOf<EComPort>([&] {
    for (; sent < bytes.size(); ++sent) port.TransmitChar(bytes[sent]);
  });
  EXPECT_EQ(text.rfind("TransmitCommChar function failed (win error code: ", 0), 0u) << text;
  EXPECT_LT(sent, bytes.size());
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(BytesOf(box.Take(sent, 5000)), bytes.substr(0, sent));  // those before it went out
}

TEST_F(WinComPortTest, EveryByteValueFromTheBoxIsReceivedUnchanged) {
  TReceiver receiver(port);
  port.Open();
  const std::string bytes = EveryByteValue();
  box.Send(bytes);
  receiver.PumpUntil(bytes.size(), 3000);
  EXPECT_EQ(receiver.received, bytes);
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

TEST_F(WinComPortTest, MissingPortFailsWithFileNotFound) {
  port.SetPort(kMissingPort);
  EXPECT_EQ(ErrorTextOf<EComPort>([&] { port.Open(); }),
            "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(port.Connected());
}

TEST_F(WinComPortTest, ClosedPortRefusesToSendWithInvalidHandle) {
  EXPECT_EQ(ErrorTextOf<EComPort>([&] { port.TransmitChar('a'); }),
            "TransmitCommChar function failed (win error code: 6)");
  EXPECT_EQ(ErrorTextOf<EComPort>([&] { port.WriteStr("ab"); }),
            "WriteFile function failed (win error code: 6)");
  EXPECT_TRUE(BytesOf(box.TakeUntilQuiet(100)).empty());
}

TEST_F(WinComPortTest, MovingAnOpenPortToAMissingOneLeavesItClosed) {
  port.Open();
  EXPECT_EQ(ErrorTextOf<EComPort>([&] { port.SetPort(kMissingPort); }),
            "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.Port(), kMissingPort);
  TComPort other;  // the box's port was released
  other.SetPort(BoxPortName());
  other.Open();
  EXPECT_TRUE(other.Connected());
}

TEST_F(WinComPortTest, ReopeningOnTheSameNameKeepsThePortOpen) {
  port.Open();
  port.SetPort(BoxPortName());
  EXPECT_TRUE(port.Connected());
  port.TransmitChar('z');
  EXPECT_EQ(BytesOf(box.Take(1, 3000)), "z");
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
