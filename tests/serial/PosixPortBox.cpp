// The box's end of the line for the port contract tests on POSIX: a
// pseudo-terminal pair whose master side plays the box.
#include <asm/termbits.h>

#include <chrono>
#include <thread>

#include "tests/serial/LinuxTermios.h"
#include "tests/serial/PortContract.h"
#include "tests/support/PtyPair.h"

namespace vorlix::test {

namespace lt = linux_termios;
// Checked at compile time, so a wrong constant stops the build instead of making the contract
// tests look at the wrong bits.
static_assert(lt::kCsize == CSIZE && lt::kCs8 == CS8 && lt::kCstopb == CSTOPB &&
              lt::kCread == CREAD && lt::kParenb == PARENB && lt::kClocal == CLOCAL &&
              lt::kCrtscts == CRTSCTS);
static_assert(lt::kInpck == INPCK && lt::kIstrip == ISTRIP && lt::kInlcr == INLCR &&
              lt::kIgncr == IGNCR && lt::kIcrnl == ICRNL && lt::kIxon == IXON &&
              lt::kIxoff == IXOFF);
static_assert(lt::kOpost == OPOST && lt::kIsig == ISIG && lt::kIcanon == ICANON &&
              lt::kEcho == ECHO);

namespace {

using std::chrono::milliseconds;

class TPosixPortBox : public TPortBox {
 public:
  std::string PortName() const override { return pty_.PortName(); }
  std::string MissingPortName() const override { return "pts/999999"; }
  int ClosedPortCode() const override { return 9; }  // EBADF
  // A pseudo-terminal has no hardware clock to round a rate, so the box sees the number that was
  // set. For the same reason `RunsRate` keeps its default of true, and the contract's rate test
  // does not take its refusal branch here.
  int DeviceRate(int bitsPerSecond) const override { return bitsPerSecond; }

  TBoxLineState Line() override {
    const PtyPair::TLineFlags flags = pty_.SlaveLineFlags();
    // Filled by position: the order must match the members of `TBoxLineState`, as two swapped flag
    // words would still compile.
    return {pty_.SlaveBitsPerSecond(),
            pty_.SlaveInputBitsPerSecond(),
            flags.cflag,
            flags.iflag,
            flags.oflag,
            flags.lflag};
  }
  void Send(const std::string& bytes) override { pty_.Send(bytes); }
  std::string Receive(std::size_t count, int timeoutMs) override {
    return pty_.Receive(count, milliseconds(timeoutMs));
  }
  // Pumps the way the window's watcher does when the descriptor signals.
  std::string ReceiveAtPort(TComPort& port, std::size_t count, int timeoutMs) override {
    std::string received;
    port.OnRxChunk = [&](const std::string& chunk) { received += chunk; };
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(timeoutMs);
    // `count` is a minimum, not a limit: a chunk that goes past it is returned whole. A count of 0
    // returns at once without pumping.
    while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
      port.PumpReceived();
    }
    // The handler refers to the local `received`, so it must not stay on the port after this
    // function returns.
    port.OnRxChunk = nullptr;
    return received;
  }

 private:
  PtyPair pty_;
};

}  // namespace

// Each call makes a box with its own pseudo-terminal pair, so one test's settings and unread bytes
// cannot reach the next.
std::unique_ptr<TPortBox> CreatePortBox() { return std::make_unique<TPosixPortBox>(); }

}  // namespace vorlix::test
