#include "tests/vm/guest/GuestTransfer.h"

#include <chrono>
#include <thread>

#include "console/ConsoleCommands.h"
#include "console/TTransferEngine.h"
#include "serial/TComPort.h"

namespace vorlix::vm {

// The transfer engine streams on its own thread; this thread pumps received
// data meanwhile, as the window's event loop does.
std::uint64_t TransferImage(TComPort& port, const std::string& fileName) {
  TTransferEngine engine(port);
  engine.StartImage(fileName);
  while (engine.Busy()) {
    if (port.Connected()) port.PumpReceived();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const TTransferStatus status = engine.TakeEnding().value_or(TTransferStatus{});
  if (status.error) status.error.Raise();
  return status.onWire;
}

std::string TransferOnTheWire(const std::string& image) {
  return std::string(kDownloadCommand.text) + kCarriageReturn + image;
}

}  // namespace vorlix::vm
