// The port list on Linux: every tty the kernel backs with a device (the
// entries of /sys/class/tty that have a "device" link: UARTs, USB and ACM
// adapters), by name without "/dev/", sorted ignoring letter case.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "text/TextCompare.h"

namespace vorlix {

namespace {

constexpr char kTtyClassDir[] = "/sys/class/tty";

bool HasDevice(const std::string& entry) {
  struct stat st {};
  return ::stat((std::string(kTtyClassDir) + "/" + entry + "/device").c_str(), &st) == 0;
}

}  // namespace

std::vector<std::string> EnumComPorts() {
  DIR* dir = ::opendir(kTtyClassDir);
  if (dir == nullptr) RaiseComPortError(kErrRegistry, errno);
  std::vector<std::string> ports;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && HasDevice(name)) ports.push_back(name);
  }
  ::closedir(dir);
  std::sort(ports.begin(), ports.end(),
            [](const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) < 0; });
  return ports;
}

}  // namespace vorlix
