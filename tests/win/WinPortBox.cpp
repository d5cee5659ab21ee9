// The box's end of the line for the port contract tests on Windows: the
// pseudo-terminal that Wine maps as the COM port, played by the harness
// (TBoxLink). Received data is pumped as the window pumps it: when the
// port's watcher thread reports that data waits.
#include "BoxLink.h"
#include "WinTestHelpers.h"
#include "tests/serial/PortContract.h"

namespace vorlix::test {

namespace {

using wintest::BytesOf;

class TWinPortBox : public TPortBox {
 public:
  std::string PortName() const override { return wintest::BoxPortName(); }
  std::string MissingPortName() const override { return "COM250"; }  // mapped to nothing
  int ClosedPortCode() const override { return 6; }                  // ERROR_INVALID_HANDLE
  // Wine runs the rates that have no classic POSIX constant (14400, 56000,
  // 128000, 256000) as B38400 with a custom divisor, which only a real UART
  // takes; a pseudo-terminal keeps showing 38400 for them.
  int DeviceRate(int bitsPerSecond) const override {
    constexpr int kClassicRates[] = {110,  300,   600,   1200,  2400,  4800,
                                     9600, 19200, 38400, 57600, 115200};
    for (const int classic : kClassicRates) {
      if (classic == bitsPerSecond) return bitsPerSecond;
    }
    return 38400;
  }

  TBoxLineState Line() override {
    const wintest::TLineState line = box_.Line();
    return {line.outputBitsPerSecond,
            line.inputBitsPerSecond,
            line.cflag,
            line.iflag,
            line.oflag,
            line.lflag};
  }
  void Send(const std::string& bytes) override { box_.Send(bytes); }
  std::string Receive(std::size_t count, int timeoutMs) override {
    return BytesOf(box_.Take(count, timeoutMs));
  }
  // The receiver is set up after the data may have been reported, so it
  // reads once first: a report that came before is not repeated until then.
  std::string ReceiveAtPort(TComPort& port, std::size_t count, int timeoutMs) override {
    wintest::TReceiver receiver(port);
    port.PumpReceived();
    receiver.PumpUntil(count, static_cast<DWORD>(timeoutMs));
    return receiver.received;
  }

 private:
  wintest::TBoxLink box_;
};

}  // namespace

std::unique_ptr<TPortBox> CreatePortBox() { return std::make_unique<TWinPortBox>(); }

}  // namespace vorlix::test
