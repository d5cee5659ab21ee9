// How it works: the rules read the version record once (the extended one, or
// the basic one when that is refused) and build the line step by step: the
// Win32s and Windows 95 family lines are complete in themselves; for the NT
// family the product name, the edition (from the extended record's fields or
// from the registry's ProductType) and then the service pack and build follow
// each other. Texts are joined exactly as written, blanks included, so an
// edition word's trailing blank may meet the build part's leading one.
#include <string_view>

#include "report/ReportSettings.h"
#include "report/WindowsVersion.h"

namespace vorlix {

namespace {

constexpr std::uint32_t kPlatformWin32s = 0;
constexpr std::uint32_t kPlatformWindows95 = 1;
constexpr std::uint32_t kPlatformNt = 2;

constexpr std::uint8_t kProductWorkstation = 1;
constexpr std::uint8_t kProductServer = 3;

constexpr std::uint16_t kSuiteEnterprise = 0x0002;
constexpr std::uint16_t kSuiteDatacenter = 0x0080;
constexpr std::uint16_t kSuitePersonal = 0x0200;
constexpr std::uint16_t kSuiteWebOnly = 0x0400;  // compared as the whole mask

// The text up to its first zero byte, as a C string would end.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Equality ignoring the case of ASCII letters, both sides ending at a zero.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  a = UpToZero(a);
  b = UpToZero(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool IsVersion(const TVersionRecord& v, std::uint32_t major, std::uint32_t minor) {
  return v.majorVersion == major && v.minorVersion == minor;
}

bool HasSuite(const TVersionRecord& v, std::uint16_t bit) { return (v.suiteMask & bit) != 0; }

// "%d" of a 32-bit field, as the C format prints it.
std::string Decimal(std::uint32_t value) {
  return std::to_string(static_cast<std::int32_t>(value));
}

// The first character of the service-pack text; zero when the text is empty.
char ServicePackLead(const TVersionRecord& v) {
  return v.servicePack.empty() ? '\0' : v.servicePack.front();
}

std::string Windows95FamilyText(const TVersionRecord& v) {
  const char lead = ServicePackLead(v);
  if (IsVersion(v, 4, 0)) {
    return std::string("Microsoft Windows 95 ") + (lead == 'C' || lead == 'B' ? "OSR2 " : "");
  }
  if (IsVersion(v, 4, 10)) {
    return std::string("Microsoft Windows 98 ") + (lead == 'A' ? "SE " : "");
  }
  if (IsVersion(v, 4, 90)) return "Microsoft Windows Millennium Edition";
  return "";
}

std::string_view NtProductName(const TVersionRecord& v) {
  if (IsVersion(v, 5, 2)) return "Microsoft Windows Server 2003 family, ";
  if (IsVersion(v, 5, 1)) return "Microsoft Windows XP ";
  if (IsVersion(v, 5, 0)) return "Microsoft Windows 2000 ";
  if (v.majorVersion <= 4) return "Microsoft Windows NT ";
  return "";
}

// The edition word from the extended record's product type and suite mask.
std::string_view ExtendedEdition(const TVersionRecord& v) {
  if (v.productType == kProductWorkstation) {
    if (v.majorVersion == 4) return "Workstation 4.0 ";
    return HasSuite(v, kSuitePersonal) ? "Home Edition " : "Professional ";
  }
  if (v.productType != kProductServer) return "";
  if (IsVersion(v, 5, 2)) {
    if (HasSuite(v, kSuiteDatacenter)) return "Datacenter Edition ";
    if (HasSuite(v, kSuiteEnterprise)) return "Enterprise Edition ";
    return v.suiteMask == kSuiteWebOnly ? "Web Edition " : "Standard Edition ";
  }
  if (IsVersion(v, 5, 0)) {
    if (HasSuite(v, kSuiteDatacenter)) return "Datacenter Server ";
    return HasSuite(v, kSuiteEnterprise) ? "Advanced Server " : "Server ";
  }
  return HasSuite(v, kSuiteEnterprise) ? "Server 4.0, Enterprise Edition " : "Server 4.0 ";
}

// ProductType as read from the registry; empty when it cannot be had.
std::string ProductTypeText(TVersionSource& source) {
  const std::optional<std::string> value = source.ReadProductType(kProductTypeMaxBytes);
  if (!value || value->size() > kProductTypeMaxBytes) return "";
  return std::string(UpToZero(*value));
}

// The edition word from the registry, then "major.minor" (basic record only).
std::string BasicEdition(TVersionSource& source, const TVersionRecord& v) {
  const std::string productType = ProductTypeText(source);
  std::string edition;
  if (EqualsNoCase(productType, "WINNT")) edition = "Workstation ";
  if (EqualsNoCase(productType, "LANMANNT")) edition = "Server ";
  if (EqualsNoCase(productType, "SERVERNT")) edition = "Advanced Server ";
  return edition + Decimal(v.majorVersion) + "." + Decimal(v.minorVersion);
}

// Service Pack 6 on NT 4.0 is reported as 6a when the Q246009 fix is there.
bool HasServicePack6a(TVersionSource& source, const TVersionRecord& v) {
  if (v.majorVersion != 4 || !EqualsNoCase(v.servicePack, "Service Pack 6")) return false;
  if (!source.OpenHotfixKey()) return false;
  source.CloseHotfixKey();
  return true;
}

std::string ServicePackAndBuild(TVersionSource& source, const TVersionRecord& v) {
  const std::string build = " (Build " + std::to_string(v.buildNumber & 0xFFFFu) + ")";
  if (HasServicePack6a(source, v)) return "Service Pack 6a" + build;
  return std::string(UpToZero(v.servicePack)) + build;
}

std::string NtFamilyText(TVersionSource& source, const TVersionRecord& v, bool extended) {
  std::string text(NtProductName(v));
  text += extended ? std::string(ExtendedEdition(v)) : BasicEdition(source, v);
  return text + ServicePackAndBuild(source, v);
}

}  // namespace

std::string GetWindowsVersionText(TVersionSource& source) {
  std::optional<TVersionRecord> record = source.QueryExtended();
  const bool extended = record.has_value();
  if (!extended) record = source.QueryBasic();
  if (!record) return std::string(kVersionErrorText);
  switch (record->platformId) {
    case kPlatformWin32s:
      return "Microsoft Win32s";
    case kPlatformWindows95:
      return Windows95FamilyText(*record);
    case kPlatformNt:
      return NtFamilyText(source, *record, extended);
    default:
      return "";
  }
}

}  // namespace vorlix
