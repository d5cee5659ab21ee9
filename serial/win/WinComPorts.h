// The port list on Windows: the values under a key of the local-machine
// registry, which the system fills with its serial ports (name of the
// driver's device → port name such as "COM3").
#pragma once

#include <string>
#include <vector>

namespace vorlix::win {

// Where the system lists its serial ports.
inline constexpr char kSerialCommKey[] = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

// The text values under `subKey` of the local-machine hive, sorted ignoring
// letter case. Throws EComPort "Registry error" with the registry's error
// number when the key cannot be opened or read.
std::vector<std::string> ReadComPortNames(const std::string& subKey);

}  // namespace vorlix::win
