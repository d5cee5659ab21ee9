// TComPort's contract on the platform's backend, written once for every
// platform: the line settings as the device sees them, the rates on open and
// while open, open and close, bytes both ways with every value, and the
// failures with their exact texts. Only the box's end of the line differs
// (CreatePortBox); what differs in behaviour is tested per platform
// (TComPortTest.cpp, tests/win/WinComPortTest.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/serial/LinuxTermios.h"
#include "tests/serial/PortContract.h"

namespace vorlix {

void PrintTo(const TBaudRateEntry& entry, std::ostream* out) { *out << entry.text; }

namespace {

namespace lt = test::linux_termios;
using test::ComErrorOf;

std::string EveryByteValue() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class PortContract : public ::testing::Test {
 protected:
  PortContract() { port.SetPort(box->PortName()); }
  std::unique_ptr<test::TPortBox> box = test::CreatePortBox();
  TComPort port;
};

TEST_F(PortContract, OpensWith8N1NoFlowControlRawLine) {
  port.Open();
  ASSERT_TRUE(port.Connected());
  const test::TBoxLineState line = box->Line();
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

class PortContractRate : public PortContract,
                         public ::testing::WithParamInterface<TBaudRateEntry> {};

// A rate the hardware cannot run is refused, on open and while open, and
// leaves a known state: closed after a refused open, open at the rate it
// ran before after a refused change.
void ExpectRateRefused(TComPort& port, test::TPortBox& box, TBaudRate rate) {
  const std::string refused = "SetCommState function failed (win error code: 22)";
  port.SetBaudRate(rate);
  EXPECT_EQ(ComErrorOf([&] { port.Open(); }), refused);
  EXPECT_FALSE(port.Connected());
  port.SetBaudRate(TBaudRate::br300);
  port.Open();
  EXPECT_EQ(ComErrorOf([&] { port.SetBaudRate(rate); }), refused);
  EXPECT_TRUE(port.Connected());
  EXPECT_EQ(box.Line().outputBitsPerSecond, 300);
}

TEST_P(PortContractRate, RateReachesTheDeviceOnOpenAndWhileOpen) {
  const int bits =
      GetParam().bitsPerSecond == 0 ? kDefaultCustomBaudRate : GetParam().bitsPerSecond;
  if (!box->RunsRate(bits)) return ExpectRateRefused(port, *box, GetParam().rate);
  port.SetBaudRate(GetParam().rate);
  port.Open();
  EXPECT_EQ(port.BitsPerSecond(), bits);
  EXPECT_EQ(box->Line().outputBitsPerSecond, box->DeviceRate(bits));
  port.SetBaudRate(TBaudRate::br300);
  EXPECT_EQ(box->Line().outputBitsPerSecond, 300);
  port.SetBaudRate(GetParam().rate);  // while open: applied at once, the port stays open
  EXPECT_EQ(box->Line().outputBitsPerSecond, box->DeviceRate(bits));
  EXPECT_EQ(box->Line().inputBitsPerSecond, box->DeviceRate(bits));
  EXPECT_TRUE(port.Connected());
}

INSTANTIATE_TEST_SUITE_P(EveryListedRate, PortContractRate, ::testing::ValuesIn(kBaudRates),
                         [](const auto& info) { return std::string(info.param.text); });

TEST_F(PortContract, RateSetWhileClosedIsOnlyStored) {
  const int before = box->Line().outputBitsPerSecond;  // never opened yet
  port.SetBaudRate(TBaudRate::br115200);
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(box->Line().outputBitsPerSecond, before);  // untouched until opened
  port.Open();
  EXPECT_EQ(box->Line().outputBitsPerSecond, 115200);
  port.Close();
  port.SetBaudRate(TBaudRate::br9600);
  EXPECT_EQ(box->Line().outputBitsPerSecond, 115200);  // closed again: untouched
  port.Open();
  EXPECT_EQ(box->Line().outputBitsPerSecond, 9600);
}

TEST_F(PortContract, OpenTwiceAndCloseTwiceAreHarmless) {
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

TEST_F(PortContract, EveryByteValueGoesOutUnchangedInOrder) {
  port.Open();
  const std::string all = EveryByteValue();
  for (const char c : all) port.TransmitChar(c);
  port.WriteStr(all);
  EXPECT_EQ(box->Receive(512, 5000), all + all);
}

TEST_F(PortContract, ImmediateCharactersArriveOneByOneInOrder) {
  port.Open();
  for (const char c : std::string("a\0\r\x11\x13\xff", 6)) port.TransmitChar(c);
  EXPECT_EQ(box->Receive(6, 3000), std::string("a\0\r\x11\x13\xff", 6));
  EXPECT_EQ(box->Receive(1, 100), "");
}

TEST_F(PortContract, ReceivedBytesArriveWithNulIntact) {
  port.Open();
  const std::string sent("boot\0\r\n\x1b[1mdsID\xE4", 15);
  box->Send(sent);
  EXPECT_EQ(box->ReceiveAtPort(port, sent.size(), 3000), sent);
}

TEST_F(PortContract, EveryByteValueFromTheBoxIsReceivedUnchanged) {
  port.Open();
  const std::string bytes = EveryByteValue();
  box->Send(bytes);
  EXPECT_EQ(box->ReceiveAtPort(port, bytes.size(), 3000), bytes);
}

TEST_F(PortContract, SendingOnAClosedPortFails) {
  const std::string code = std::to_string(box->ClosedPortCode());
  EXPECT_EQ(ComErrorOf([&] { port.TransmitChar('a'); }),
            "TransmitCommChar function failed (win error code: " + code + ")");
  EXPECT_EQ(ComErrorOf([&] { port.WriteStr("ab"); }),
            "WriteFile function failed (win error code: " + code + ")");
  EXPECT_EQ(box->Receive(1, 100), "");
}

TEST_F(PortContract, MissingPortFailsWithFileNotFound) {
  port.SetPort(box->MissingPortName());
  EXPECT_EQ(ComErrorOf([&] { port.Open(); }), "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(port.Connected());
}

TEST_F(PortContract, MovingAnOpenPortToAMissingOneLeavesItClosed) {
  port.Open();
  EXPECT_EQ(ComErrorOf([&] { port.SetPort(box->MissingPortName()); }),
            "Unable to open com port (win error code: 2)");
  EXPECT_FALSE(port.Connected());
  EXPECT_EQ(port.Port(), box->MissingPortName());
  TComPort other;  // the box's port was released
  other.SetPort(box->PortName());
  other.Open();
  EXPECT_TRUE(other.Connected());
}

TEST_F(PortContract, ReopeningOnTheSameNameKeepsThePortOpen) {
  port.Open();
  port.SetPort(box->PortName());
  EXPECT_TRUE(port.Connected());
  port.TransmitChar('z');
  EXPECT_EQ(box->Receive(1, 3000), "z");
}

}  // namespace
}  // namespace vorlix
