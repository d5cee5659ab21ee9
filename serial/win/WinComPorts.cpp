// Reads the port list from the registry with query access only. Only text
// values count; each is taken up to its first zero byte. The key is closed
// again on every path.
#include "serial/win/WinComPorts.h"

#include <windows.h>

#include <algorithm>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "text/TextCompare.h"

namespace vorlix {

namespace win {

namespace {

// An open registry key, closed when it goes out of scope.
class TRegKey {
 public:
  explicit TRegKey(HKEY key) : key_(key) {}
  ~TRegKey() { RegCloseKey(key_); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_;
};

[[noreturn]] void RaiseRegistryError(LONG status) {
  RaiseComPortError(kErrRegistry, static_cast<int>(status));
}

// Appends the text values of `key` to `names`.
void ReadTextValues(HKEY key, std::vector<std::string>& names) {
  DWORD count = 0, maxName = 0, maxData = 0;
  LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                 &maxName, &maxData, nullptr, nullptr);
  if (status != ERROR_SUCCESS) RaiseRegistryError(status);
  std::string name(maxName + 1, '\0');
  std::string data(maxData + 1, '\0');
  for (DWORD i = 0; i < count; ++i) {
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    status = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (status == ERROR_NO_MORE_ITEMS) break;  // a port went away meanwhile
    if (status != ERROR_SUCCESS) RaiseRegistryError(status);
    if (type != REG_SZ) continue;
    const auto end = data.begin() + static_cast<std::ptrdiff_t>(dataSize);
    names.emplace_back(data.begin(), std::find(data.begin(), end, '\0'));
  }
}

}  // namespace

std::vector<std::string> ReadComPortNames(const std::string& subKey) {
  HKEY opened = nullptr;
  const LONG status =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, KEY_QUERY_VALUE, &opened);
  if (status != ERROR_SUCCESS) RaiseRegistryError(status);
  const TRegKey key(opened);
  std::vector<std::string> names;
  ReadTextValues(key.Get(), names);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareTextNoCase(a, b) < 0; });
  return names;
}

}  // namespace win

std::vector<std::string> EnumComPorts() { return win::ReadComPortNames(win::kSerialCommKey); }

}  // namespace vorlix
