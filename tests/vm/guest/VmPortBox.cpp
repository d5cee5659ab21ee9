// The port contract's box on the real drivers: the host plays the box at the
// line's far end; the line's settings are read from the tty itself (a root
// descriptor of its own, which exclusive mode lets through), as the
// driver keeps them. Whether the chip really runs the rate is the business
// of RealDriverTest.cpp, which asks QEMU's trace.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "tests/serial/PortContract.h"
#include "tests/vm/guest/HostLink.h"

namespace vorlix::test {

namespace {

class TVmPortBox final : public TPortBox {
 public:
  std::string PortName() const override { return vm::LineUnderTest(); }
  std::string MissingPortName() const override { return "ttyUSB9"; }
  int ClosedPortCode() const override { return EBADF; }
  int DeviceRate(int bitsPerSecond) const override { return bitsPerSecond; }
  // The 16550 divides 115200 by whole numbers only; the FTDI cannot go
  // below 183.1.
  bool RunsRate(int bitsPerSecond) const override {
    if (!vm::LineIsUart()) return bitsPerSecond != 110;
    return bitsPerSecond != 56000 && bitsPerSecond != 128000 && bitsPerSecond != 256000;
  }

  TBoxLineState Line() override {
    const std::string path = "/dev/" + vm::LineUnderTest();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct termios2 tio {};
    const int got = ::ioctl(fd, TCGETS2, &tio);
    ::close(fd);
    if (got != 0) throw std::runtime_error("cannot read the settings of " + path);
    return {static_cast<int>(tio.c_ospeed),
            static_cast<int>(tio.c_ispeed),
            tio.c_cflag,
            tio.c_iflag,
            tio.c_oflag,
            tio.c_lflag};
  }

  void Send(const std::string& bytes) override { vm::BoxSend(bytes); }

  std::string Receive(std::size_t count, int timeoutMs) override {
    return vm::BoxReceive(count, timeoutMs);
  }

  std::string ReceiveAtPort(TComPort& port, std::size_t count, int timeoutMs) override {
    std::string got;
    port.OnRxChunk = [&](const std::string& chunk) { got += chunk; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline && port.Connected()) {
      pollfd pfd{port.PollHandle(), POLLIN, 0};
      if (::poll(&pfd, 1, 20) > 0) port.PumpReceived();
    }
    port.OnRxChunk = nullptr;
    return got;
  }
};

}  // namespace

std::unique_ptr<TPortBox> CreatePortBox() { return std::make_unique<TVmPortBox>(); }

}  // namespace vorlix::test
