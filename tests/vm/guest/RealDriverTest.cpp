// The port on the real Linux serial drivers, in the virtual machine: the
// 8250 driver's 16550 (ttyS1) and the ftdi_sio driver's FTDI adapter
// (ttyUSB0). The host plays the box and tells what the emulated chip really
// runs (QEMU's trace). What a pseudo-terminal cannot show is checked here:
// the rate on the chip, the modem lines, exclusive use, bytes through the
// driver's queues, and the adapter pulled and plugged back.
//
// Timing is not tested: QEMU's chips do not pace the line at its rate.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "console/ConsoleCommands.h"
#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"
#include "tests/serial/PortContract.h"
#include "tests/vm/guest/GuestTransfer.h"
#include "tests/vm/guest/HostLink.h"

namespace vorlix {

void PrintTo(const TBaudRateEntry& entry, std::ostream* out);

namespace {

using test::ComErrorOf;
using namespace std::chrono_literals;

// The rates the chips cannot run: for the 16550, 128000 and 256000 lie above
// its 115200 base and 56000 divides to 57600, 2.9 % off; the FTDI cannot go
// below 183.1 (see serial/posix/PosixLine.h).
bool ChipRefuses(int bitsPerSecond) {
  if (!vm::LineIsUart()) return bitsPerSecond == 110;
  return bitsPerSecond == 56000 || bitsPerSecond == 128000 || bitsPerSecond == 256000;
}

// How far the chip may run off the rate asked for: the FTDI's divisor has
// eighths and comes within 0.3 %; the 16550 is exact but for 110 (0.03 %).
constexpr double kChipAccuracy = 0.003;

const std::string kRefused = "SetCommState function failed (win error code: 22)";

std::unique_ptr<TComPort> OpenPort(TBaudRate rate) {
  auto port = std::make_unique<TComPort>();
  port->SetPort(vm::LineUnderTest());
  port->SetBaudRate(rate);
  port->Open();
  return port;
}

int ModemLines(const TComPort& port) {
  int lines = 0;
  ::ioctl(port.PollHandle(), TIOCMGET, &lines);
  return lines;
}

// The host's view of DTR and RTS on the chip.
struct TModem {
  int dtr, rts, settingsWhileUp, raises;
};
TModem BoxModem() {
  TModem m{};
  std::sscanf(vm::AskBox("modem").c_str(), "%d %d %d %d", &m.dtr, &m.rts, &m.settingsWhileUp,
              &m.raises);
  return m;
}

std::string Image(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string image(size, '\0');
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<char>(i < 256 ? i : random());
  return image;
}

std::string WriteImageFile(const std::string& image) {
  const std::string path = "/tmp/image.bin";
  std::ofstream(path, std::ios::binary) << image;
  return path;
}

bool NodeExists(const std::string& device) {
  struct stat st {};
  return ::stat(("/dev/" + device).c_str(), &st) == 0;
}

// Waits up to `most` for the device node to be there (or gone).
bool WaitForNode(const std::string& device, bool present, std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (NodeExists(device) != present) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool Listed(const std::string& device) {
  const auto ports = EnumComPorts();
  return std::find(ports.begin(), ports.end(), device) != ports.end();
}

class RealDriverRate : public ::testing::TestWithParam<TBaudRateEntry> {
 protected:
  int Bits() const {
    return GetParam().bitsPerSecond == 0 ? kDefaultCustomBaudRate : GetParam().bitsPerSecond;
  }
  void ExpectChipRuns(int bits) {
    const vm::TChipLine chip = vm::BoxChipLine();
    EXPECT_LE(std::abs(chip.bitsPerSecond - bits), kChipAccuracy * bits)
        << "the chip runs " << chip.bitsPerSecond << " for " << bits;
    EXPECT_EQ(chip.parity, "N");
    EXPECT_EQ(chip.dataBits, 8);
    EXPECT_EQ(chip.stopBits, 1);
  }
};

// What the refusal of a rate change at 300 says: the rate asked for, what the
// chip would run (the 16550 keeps its old rate above its base and divides
// 56000 to 57600; the FTDI's overflow is refused before the chip is asked),
// and the rate the line keeps.
std::string RefusalDetail(int bits) {
  const std::string runs = !vm::LineIsUart() ? ""
                           : bits == 56000   ? "; sie liefe mit 57600 Baud"
                                             : "; sie liefe mit 300 Baud";
  return "/dev/" + vm::LineUnderTest() + ": Die Hardware kann " + std::to_string(bits) +
         " Baud nicht erzeugen" + runs + ". Die Leitung bleibt bei 300 Baud.";
}

TEST_P(RealDriverRate, RateRunsOnTheChipOrIsRefusedWhileOpen) {
  auto port = OpenPort(TBaudRate::br300);
  ExpectChipRuns(300);
  std::string error, detail;
  try {
    port->SetBaudRate(GetParam().rate);
  } catch (const EComPort& e) {
    error = e.what();
    detail = ComPortErrorDetail(e);
  }
  if (ChipRefuses(Bits())) {
    EXPECT_EQ(error, kRefused);
    EXPECT_EQ(detail, RefusalDetail(Bits()));
    EXPECT_TRUE(port->Connected());  // known state: open at the rate it ran before
    ExpectChipRuns(300);
    port->TransmitChar('k');
    EXPECT_EQ(vm::BoxReceive(1, 3000), "k");
  } else {
    EXPECT_EQ(error, "");
    ExpectChipRuns(Bits());
  }
}

TEST_P(RealDriverRate, RateRunsOnTheChipOrIsRefusedOnOpen) {
  TComPort port;
  port.SetPort(vm::LineUnderTest());
  port.SetBaudRate(GetParam().rate);
  const std::string error = ComErrorOf([&] { port.Open(); });
  if (ChipRefuses(Bits())) {
    EXPECT_EQ(error, kRefused);
    EXPECT_FALSE(port.Connected());            // known state: closed,
    auto other = OpenPort(TBaudRate::br9600);  // and the device released
    EXPECT_TRUE(other->Connected());
  } else {
    EXPECT_EQ(error, "");
    ExpectChipRuns(Bits());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryListedRate, RealDriverRate, ::testing::ValuesIn(kBaudRates),
                         [](const auto& info) { return std::string(info.param.text); });

TEST(RealDriverLine, DtrAndRtsGoDownBeforeAnythingElseReachesTheChip) {
  OpenPort(TBaudRate::br9600).reset();  // a session before leaves them down
  const TModem before = BoxModem();
  auto port = OpenPort(TBaudRate::br115200);
  EXPECT_EQ(ModemLines(*port) & (TIOCM_DTR | TIOCM_RTS), 0);
  const TModem after = BoxModem();
  EXPECT_EQ(after.raises, before.raises + 1);  // the kernel raised them on open,
  EXPECT_EQ(after.dtr, 0);                     // we took them down,
  EXPECT_EQ(after.rts, 0);
  EXPECT_EQ(after.settingsWhileUp, 0);  // before the rate or framing reached the chip
  port->SetBaudRate(TBaudRate::br9600);
  EXPECT_EQ(ModemLines(*port) & (TIOCM_DTR | TIOCM_RTS), 0);  // a rate change leaves them
  EXPECT_EQ(BoxModem().raises, after.raises);
}

TEST(RealDriverLine, NoFlowControlInTheDriver) {
  auto port = OpenPort(TBaudRate::br115200);
  struct termios2 tio {};
  ASSERT_EQ(::ioctl(port->PollHandle(), TCGETS2, &tio), 0);
  EXPECT_EQ(tio.c_cflag & (CRTSCTS | CSIZE | PARENB | CSTOPB), static_cast<unsigned>(CS8));
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | IXANY), 0u);
}

TEST(RealDriverLine, ASecondOpenIsRefused) {
  auto port = OpenPort(TBaudRate::br9600);
  TComPort second;
  second.SetPort(vm::LineUnderTest());
  EXPECT_EQ(ComErrorOf([&] { second.Open(); }), "Unable to open com port (win error code: 16)");
  // Exclusive mode holds against any program of an ordinary user.
  const std::string path = "/dev/" + vm::LineUnderTest();
  ::chmod(path.c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(100);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    std::_Exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), EBUSY);
}

TEST(RealDriverTransfer, FixedCommandsArriveByteExact) {
  auto port = OpenPort(TBaudRate::br115200);
  vm::BoxFlush(100);
  SendConsoleCommand(*port, kChorusCommand.text);
  EXPECT_EQ(vm::BoxReceive(14, 5000), "chorus 800000\r");
  RunConsoleCommand(*port, kBaud9600Command);  // sends, closes, reopens at 9600, sends CR
  EXPECT_EQ(vm::BoxReceive(11, 5000), "baud 9600\r\r");
  EXPECT_NEAR(vm::BoxChipLine().bitsPerSecond, 9600, kChipAccuracy * 9600);
  RunConsoleCommand(*port, kBaud115Command);
  EXPECT_EQ(vm::BoxReceive(13, 5000), "baud 115200\r\r");
  EXPECT_NEAR(vm::BoxChipLine().bitsPerSecond, 115200, kChipAccuracy * 115200);
}

TEST(RealDriverTransfer, ImageArrivesByteExact) {
  auto port = OpenPort(TBaudRate::br115200);
  vm::BoxFlush(100);
  const std::string image = Image(8 * 1024, 7);
  EXPECT_EQ(vm::TransferImage(*port, WriteImageFile(image)), image.size());
  const std::string wire = vm::TransferOnTheWire(image);
  EXPECT_EQ(vm::BoxTake(wire.size(), 20000), vm::TakeAnswerFor(wire));
}

TEST(RealDriverTransfer, ReceivedBytesArriveExact) {
  auto port = OpenPort(TBaudRate::br115200);
  const std::string sent = Image(4096, 11);
  vm::BoxSend(sent);
  std::string got;
  port->OnRxChunk = [&](const std::string& chunk) { got += chunk; };
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    pollfd pfd{port->PollHandle(), POLLIN, 0};
    if (::poll(&pfd, 1, 20) > 0) port->PumpReceived();
  }
  EXPECT_EQ(got, sent);
}

// The adapter pulled and plugged back (ttyUSB0 only).
class AdapterPlug : public ::testing::Test {
 protected:
  // Plugs the adapter back and waits until it is there under its name,
  // listed, and opens; the first open of a fresh node can fail with ENXIO
  // for a moment while the driver sets it up.
  std::unique_ptr<TComPort> Replug() {
    vm::AskBox("replug");
    EXPECT_TRUE(WaitForNode("ttyUSB0", true, 10s));
    EXPECT_FALSE(NodeExists("ttyUSB1"));
    EXPECT_TRUE(Listed("ttyUSB0"));
    for (int attempt = 0;; ++attempt) {
      try {
        return OpenPort(TBaudRate::br115200);
      } catch (const EComPort& error) {
        if (error.Code() != ENXIO || attempt == 50) throw;
        std::printf("open of the fresh node: ENXIO, again (%d)\n", attempt + 1);
        std::this_thread::sleep_for(20ms);
      }
    }
  }

  void ExpectGone(TComPort& port) {
    EXPECT_FALSE(port.Connected());  // released at once
    EXPECT_TRUE(WaitForNode("ttyUSB0", false, 5s));
    EXPECT_FALSE(Listed("ttyUSB0"));
  }

  void ExpectTransfersAgain(TComPort& port) {
    vm::BoxFlush(300);
    const std::string image = Image(4096, 3);
    EXPECT_EQ(vm::TransferImage(port, WriteImageFile(image)), image.size());
    const std::string wire = vm::TransferOnTheWire(image);
    EXPECT_EQ(vm::BoxTake(wire.size(), 20000), vm::TakeAnswerFor(wire));
  }
};

TEST_F(AdapterPlug, PulledDuringATransferFailsReleasesAndComesBack) {
  auto port = OpenPort(TBaudRate::br115200);
  vm::BoxFlush(100);
  const std::string image = Image(256 * 1024, 5);
  vm::AskBox("unplug-after 3000");
  const std::string error = ComErrorOf([&] { vm::TransferImage(*port, WriteImageFile(image)); });
  // The design's error for a byte that cannot be sent. Which number it
  // carries depends on who notices first: the write (EIO, or ENODEV while
  // the adapter is going), or the pass for received data between two
  // bytes, which sees the hang-up and releases the device, so the next
  // byte finds the port closed (EBADF).
  EXPECT_TRUE(error == "TransmitCommChar function failed (win error code: 5)" ||
              error == "TransmitCommChar function failed (win error code: 19)" ||
              error == "TransmitCommChar function failed (win error code: 9)")
      << error;
  if (port->Connected()) port->PumpReceived();  // the window's watcher sees the hang-up
  ExpectGone(*port);
  auto again = Replug();
  ExpectTransfersAgain(*again);
}

TEST_F(AdapterPlug, PulledDuringAWriteFailsWithAnIoError) {
  auto port = OpenPort(TBaudRate::br115200);
  vm::BoxFlush(100);
  vm::AskBox("unplug-after 3000");
  // The driver answers ENODEV while the adapter is going, EIO once the tty
  // has hung up; which one a write meets is a matter of timing.
  const std::string error = ComErrorOf([&] { port->WriteStr(Image(256 * 1024, 9)); });
  EXPECT_TRUE(error == "WriteFile function failed (win error code: 5)" ||
              error == "WriteFile function failed (win error code: 19)")
      << error;
  port->PumpReceived();  // the window's watcher sees the hang-up next
  ExpectGone(*port);
  auto again = Replug();
  ExpectTransfersAgain(*again);
}

TEST_F(AdapterPlug, PulledWhileReadingHangsUpAndComesBack) {
  auto port = OpenPort(TBaudRate::br115200);
  vm::AskBox("unplug");
  pollfd pfd{port->PollHandle(), POLLIN, 0};
  ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
  EXPECT_NE(pfd.revents & POLLHUP, 0);
  port->PumpReceived();
  ExpectGone(*port);
  auto again = Replug();
  ExpectTransfersAgain(*again);
}

}  // namespace
}  // namespace vorlix
