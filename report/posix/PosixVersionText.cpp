// GetWindowsVersionText on POSIX systems: there is no Windows version record,
// so the line names the distribution (os-release) and the kernel (uname).
// Never fails: a file that cannot be read or a failing uname only leaves its
// piece out.
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "report/OsLine.h"
#include "report/WindowsVersion.h"

namespace vorlix {

namespace {

// Where os-release may be, in the order the format's documentation gives.
constexpr const char* kOsReleasePaths[] = {"/etc/os-release", "/usr/lib/os-release"};

std::string DistributionName() {
  for (const char* path : kOsReleasePaths) {
    std::ifstream file(path, std::ios::binary);
    if (!file) continue;
    std::ostringstream content;
    content << file.rdbuf();
    return OsReleasePrettyName(content.str());
  }
  return {};
}

TKernelInfo KernelInfo() {
  struct utsname names {};
  if (uname(&names) != 0) return {};
  return TKernelInfo{names.sysname, names.release, names.machine};
}

}  // namespace

std::string GetWindowsVersionText() { return ComposeOsLine(DistributionName(), KernelInfo()); }

TOsTextCoding GetWindowsVersionTextCoding() { return TOsTextCoding::kUtf8; }

}  // namespace vorlix
