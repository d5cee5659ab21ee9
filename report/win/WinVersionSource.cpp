// GetWindowsVersionText on Windows: the version rules over the system's own
// answers. The extended record is asked for with a 156-byte size field, the
// basic one with 148; the registry is read from the local-machine hive with
// query access only, and every key opened here is closed again.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "ReportSettings.h"
#include "WindowsVersion.h"

namespace vorlix {

namespace {

static_assert(sizeof(OSVERSIONINFOEXA) == kExtendedRecordSize, "extended record size");
static_assert(sizeof(OSVERSIONINFOA) == kBasicRecordSize, "basic record size");

// The fields both records share; the service-pack text ends at its zero.
template <typename TInfo>
TVersionRecord CommonFields(const TInfo& info) {
  TVersionRecord record;
  record.majorVersion = info.dwMajorVersion;
  record.minorVersion = info.dwMinorVersion;
  record.buildNumber = info.dwBuildNumber;
  record.platformId = info.dwPlatformId;
  const char* text = info.szCSDVersion;
  record.servicePack.assign(text, std::find(text, text + std::size(info.szCSDVersion), '\0'));
  return record;
}

class TWinVersionSource final : public TVersionSource {
 public:
  TWinVersionSource() = default;
  TWinVersionSource(const TWinVersionSource&) = delete;
  TWinVersionSource& operator=(const TWinVersionSource&) = delete;
  ~TWinVersionSource() override { CloseHotfixKey(); }

  std::optional<TVersionRecord> QueryExtended() override {
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = kExtendedRecordSize;
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return std::nullopt;
    TVersionRecord record = CommonFields(info);
    record.suiteMask = info.wSuiteMask;
    record.productType = info.wProductType;
    return record;
  }

  std::optional<TVersionRecord> QueryBasic() override {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = kBasicRecordSize;
    if (!GetVersionExA(&info)) return std::nullopt;
    return CommonFields(info);
  }

  std::optional<std::string> ReadProductType(std::size_t maxBytes) override {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductOptionsKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::string value(maxBytes, '\0');
    DWORD size = static_cast<DWORD>(maxBytes);
    const LONG status = RegQueryValueExA(key, kProductTypeValue, nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(value.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || size > maxBytes) return std::nullopt;
    value.resize(size);
    return value;
  }

  bool OpenHotfixKey() override {
    CloseHotfixKey();
    hotfixOpen_ = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHotfixKey, 0, KEY_QUERY_VALUE, &hotfixKey_) ==
                  ERROR_SUCCESS;
    return hotfixOpen_;
  }

  void CloseHotfixKey() override {
    if (!hotfixOpen_) return;
    RegCloseKey(hotfixKey_);
    hotfixOpen_ = false;
  }

 private:
  HKEY hotfixKey_ = nullptr;
  bool hotfixOpen_ = false;
};

}  // namespace

std::string GetWindowsVersionText() {
  TWinVersionSource source;
  return GetWindowsVersionText(source);
}

}  // namespace vorlix
