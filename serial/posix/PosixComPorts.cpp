// The port list on Linux: the entries of /sys/class/tty that a device backs,
// with the 8250 driver's placeholder ports left out (see PosixComPorts.h).
#include "serial/posix/PosixComPorts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "text/TextCompare.h"

namespace vorlix {

namespace posix {

namespace {

constexpr char kTtyClassDir[] = "/sys/class/tty";
constexpr std::string_view kUartPrefix = "ttyS";
constexpr int kPortUnknown = 0;  // the kernel's PORT_UNKNOWN: no UART found

bool HasDevice(const std::string& entryDir) {
  struct stat st {};
  return ::stat((entryDir + "/device").c_str(), &st) == 0;
}

// The serial type the kernel reports for a UART port, or kPortUnknown when
// the attribute is missing or unreadable.
int UartType(const std::string& entryDir) {
  std::ifstream file(entryDir + "/type");
  int type = kPortUnknown;
  if (!(file >> type)) return kPortUnknown;
  return type;
}

// ttyS followed by its number: the 8250/16550 driver's ports ("ttySAC0"
// and the like belong to other drivers, which register only real chips).
bool IsPcUartName(const std::string& name) {
  return name.size() > kUartPrefix.size() &&
         name.compare(0, kUartPrefix.size(), kUartPrefix) == 0 &&
         std::isdigit(static_cast<unsigned char>(name[kUartPrefix.size()])) != 0;
}

bool Listed(const std::string& ttyClassDir, const std::string& name) {
  const std::string entryDir = ttyClassDir + "/" + name;
  if (!HasDevice(entryDir)) return false;
  return !IsPcUartName(name) || UartType(entryDir) != kPortUnknown;
}

}  // namespace

std::vector<std::string> EnumComPortsIn(const std::string& ttyClassDir) {
  DIR* dir = ::opendir(ttyClassDir.c_str());
  if (dir == nullptr) RaiseComPortError(kErrRegistry, errno);
  std::vector<std::string> ports;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && Listed(ttyClassDir, name)) ports.push_back(name);
  }
  ::closedir(dir);
  std::sort(ports.begin(), ports.end(),
            [](const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) < 0; });
  return ports;
}

}  // namespace posix

std::vector<std::string> EnumComPorts() { return posix::EnumComPortsIn(posix::kTtyClassDir); }

}  // namespace vorlix
