// The port list on Linux, with the root of the kernel's tty class (normally
// /sys/class/tty) as a parameter, so fake trees can stand in for it.
#pragma once

#include <string>
#include <vector>

namespace vorlix::posix {

// The ttys under `ttyClassDir` that a device backs (a "device" entry), by
// name, sorted ignoring letter case. A ttyS port is listed only when the
// kernel found a UART for it (its "type" holds a number other than 0,
// "unknown"): the serial driver registers ttyS0..ttyS31 whether or not a
// chip is there. USB and ACM adapters and every other backed tty are always
// listed. Reads directory entries and small attribute files only; no device
// is opened. Throws EComPort "Registry error" when the folder cannot be read.
std::vector<std::string> EnumComPortsIn(const std::string& ttyClassDir);

}  // namespace vorlix::posix
