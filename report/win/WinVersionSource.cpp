// GetWindowsVersionText on Windows: the version rules over the system's own
// answers (TWinVersionSource).
#include "report/win/WinVersionSource.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "report/ReportSettings.h"

namespace vorlix {

namespace win {

namespace {

// GetVersionExA tells the two record layouts apart by their size field, so a struct that does not
// match the constant must stop the build.
static_assert(sizeof(OSVERSIONINFOEXA) == kExtendedRecordSize, "extended record size");
static_assert(sizeof(OSVERSIONINFOA) == kBasicRecordSize, "basic record size");
static_assert(sizeof(HKEY) == sizeof(void*), "a key handle is kept as a pointer");

// The fields both records share; the service-pack text ends at its zero.
template <typename TInfo>
TVersionRecord CommonFields(const TInfo& info) {
  TVersionRecord record;
  record.majorVersion = info.dwMajorVersion;
  record.minorVersion = info.dwMinorVersion;
  record.buildNumber = info.dwBuildNumber;
  record.platformId = info.dwPlatformId;
  const char* text = info.szCSDVersion;
  // The search ends at the array's end at the latest, so a text without a zero is taken whole and
  // nothing beyond it is read.
  record.servicePack.assign(text, std::find(text, text + std::size(info.szCSDVersion), '\0'));
  return record;
}

}  // namespace

TWinVersionSource::~TWinVersionSource() { CloseHotfixKey(); }

std::optional<TVersionRecord> TWinVersionSource::QueryExtended() {
  OSVERSIONINFOEXA info{};
  // The size has to be set before the call, because it is what asks for the extended layout; the
  // cast is needed as the function is declared for the basic record.
  info.dwOSVersionInfoSize = kExtendedRecordSize;
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return std::nullopt;
  TVersionRecord record = CommonFields(info);
  record.suiteMask = info.wSuiteMask;
  record.productType = info.wProductType;
  return record;
}

std::optional<TVersionRecord> TWinVersionSource::QueryBasic() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = kBasicRecordSize;
  if (!GetVersionExA(&info)) return std::nullopt;
  // The suite mask and product type stay as the record initialises them, which is why the rules
  // take the edition from the registry after this query.
  return CommonFields(info);
}

std::optional<std::string> TWinVersionSource::ReadProductType(std::size_t maxBytes) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductOptionsKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string value(maxBytes, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes stored; a longer value
  // fails the query and yields none.
  DWORD size = static_cast<DWORD>(maxBytes);
  const LONG status = RegQueryValueExA(key, kProductTypeValue, nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(value.data()), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || size > maxBytes) return std::nullopt;
  // The count may include the stored terminating zero: "WINNT" with its zero gives 6 bytes, which
  // ProductTypeText cuts back to 5.
  value.resize(size);
  return value;
}

bool TWinVersionSource::OpenHotfixKey() {
  // Releases a key still held from an earlier call, whose handle would otherwise be overwritten
  // and lost.
  CloseHotfixKey();
  HKEY key = nullptr;
  hotfixOpen_ =
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHotfixKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
  hotfixKey_ = key;
  return hotfixOpen_;
}

void TWinVersionSource::CloseHotfixKey() {
  // The flag, not the handle, decides, so the destructor may call this again after
  // HasServicePack6a has already closed the key.
  if (!hotfixOpen_) return;
  RegCloseKey(static_cast<HKEY>(hotfixKey_));
  hotfixOpen_ = false;
}

}  // namespace win

std::string GetWindowsVersionText() {
  win::TWinVersionSource source;
  return GetWindowsVersionText(source);
}

// The version text comes from the ANSI call GetVersionExA, hence in the system's code page.
TOsTextCoding GetWindowsVersionTextCoding() { return TOsTextCoding::kCodePage; }

}  // namespace vorlix
