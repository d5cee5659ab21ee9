#include "tests/vm/guest/GuestTransfer.h"

#include "console/ConsoleCommands.h"
#include "console/ImageDownload.h"
#include "serial/TComPort.h"

namespace vorlix::vm {

namespace {

// A window that only pumps received data and never stops the transfer.
class TPumpingHost final : public TDownloadHost {
 public:
  explicit TPumpingHost(TComPort& port) : port_(port) {}
  void ProcessEvents() override {
    if (port_.Connected()) port_.PumpReceived();
  }
  void ProgressStart(std::uint64_t) override {}
  void ProgressStep() override {}
  bool StopRequested() override { return false; }

 private:
  TComPort& port_;
};

}  // namespace

std::uint64_t TransferImage(TComPort& port, const std::string& fileName) {
  TPumpingHost host(port);
  return DownloadImage(port, fileName, host);
}

std::string TransferOnTheWire(const std::string& image) {
  return std::string(kDownloadCommand.text) + kCarriageReturn + image;
}

}  // namespace vorlix::vm
