// The image transfer as the guest runs it: one function, so it follows the
// program's own transfer whichever form that takes.
#pragma once

#include <cstdint>
#include <string>

namespace vorlix {
class TComPort;
}

namespace vorlix::vm {

// Sends the download command and the file `fileName` the way the window
// does, pumping received data between bytes. Returns the image bytes sent;
// port failures propagate (EComPort).
std::uint64_t TransferImage(TComPort& port, const std::string& fileName);

// What the box receives for a transfer of `image`: the command, then the
// image as stored.
std::string TransferOnTheWire(const std::string& image);

}  // namespace vorlix::vm
