// The operating-system line from the running Windows: the system's version
// records and registry entries as the source reads them, and the rules over
// them. The test prefix reports Windows 7 SP1 (6.1, build 7601, workstation),
// so the line is "Professional Service Pack 1 (Build 7601)"; the expected
// line comes from VORLIX_EXPECTED_OS_LINE, set where the tests are
// registered. Paths the running system does not take (the basic record, the
// hot-fix key) are reached by sources that replace one answer and ask the
// system for everything else.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "report/ReportSettings.h"
#include "report/WindowsVersion.h"
#include "report/win/WinVersionSource.h"

namespace vorlix {
namespace {

using win::TWinVersionSource;

constexpr std::uint32_t kPlatformNt = 2;
constexpr std::uint8_t kWorkstation = 1;

// The system's answers, with the extended record refused or replaced.
class TAlteredSource : public TVersionSource {
 public:
  explicit TAlteredSource(std::optional<TVersionRecord> extended)
      : extended_(std::move(extended)) {}
  std::optional<TVersionRecord> QueryExtended() override { return extended_; }
  std::optional<TVersionRecord> QueryBasic() override { return system_.QueryBasic(); }
  std::optional<std::string> ReadProductType(std::size_t maxBytes) override {
    return system_.ReadProductType(maxBytes);
  }
  bool OpenHotfixKey() override { return system_.OpenHotfixKey(); }
  void CloseHotfixKey() override { system_.CloseHotfixKey(); }

 private:
  std::optional<TVersionRecord> extended_;
  TWinVersionSource system_;
};

bool HotfixKeyPresent() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kHotfixKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

void SetHotfixKeyPresent(bool present) {
  if (!present) {
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kHotfixKey);
    return;
  }
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHotfixKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const char installed[] = "1";  // as the hot-fix's installer leaves it
  RegSetValueExA(key, "Installed", 0, REG_SZ, reinterpret_cast<const BYTE*>(installed),
                 sizeof installed);
  RegCloseKey(key);
}

// The Q246009 hot-fix key present or absent for the test's lifetime; the
// system's own state (Wine's prefix has the key) is restored afterwards.
class THotfixKeyState {
 public:
  explicit THotfixKeyState(bool present) : before_(HotfixKeyPresent()) {
    SetHotfixKeyPresent(present);
    EXPECT_EQ(HotfixKeyPresent(), present);
  }
  ~THotfixKeyState() { SetHotfixKeyPresent(before_); }
  THotfixKeyState(const THotfixKeyState&) = delete;
  THotfixKeyState& operator=(const THotfixKeyState&) = delete;

 private:
  bool before_;
};

TEST(WinVersionLine, IsTheExpectedLineForThisSystem) {
  const char* expected = std::getenv("VORLIX_EXPECTED_OS_LINE");
  ASSERT_NE(expected, nullptr) << "VORLIX_EXPECTED_OS_LINE is not set";
  EXPECT_EQ(GetWindowsVersionText(), expected);
}

TEST(WinVersionSource, ExtendedRecordIsWindows7Sp1Workstation) {
  TWinVersionSource source;
  const auto record = source.QueryExtended();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->platformId, kPlatformNt);
  EXPECT_EQ(record->majorVersion, 6u);
  EXPECT_EQ(record->minorVersion, 1u);
  EXPECT_EQ(record->buildNumber & 0xffff, 7601u);
  EXPECT_EQ(record->servicePack, "Service Pack 1");
  EXPECT_EQ(record->productType, kWorkstation);
  EXPECT_EQ(record->suiteMask & 0x0200, 0);
}

TEST(WinVersionSource, BasicRecordCarriesTheSameVersionWithoutExtendedFields) {
  TWinVersionSource source;
  const auto extended = source.QueryExtended();
  const auto basic = source.QueryBasic();
  ASSERT_TRUE(extended.has_value());
  ASSERT_TRUE(basic.has_value());
  EXPECT_EQ(basic->majorVersion, extended->majorVersion);
  EXPECT_EQ(basic->minorVersion, extended->minorVersion);
  EXPECT_EQ(basic->buildNumber, extended->buildNumber);
  EXPECT_EQ(basic->platformId, extended->platformId);
  EXPECT_EQ(basic->servicePack, extended->servicePack);
  EXPECT_EQ(basic->suiteMask, 0);
  EXPECT_EQ(basic->productType, 0);
}

TEST(WinVersionSource, ProductTypeIsReadWithItsZeroAndRefusedWhenTooLong) {
  TWinVersionSource source;
  EXPECT_EQ(source.ReadProductType(kProductTypeMaxBytes), std::string("WinNT\0", 6));
  EXPECT_EQ(source.ReadProductType(5), std::nullopt);  // needs 6 bytes with its zero
  EXPECT_EQ(source.ReadProductType(6), std::string("WinNT\0", 6));
}

TEST(WinVersionSource, HotfixKeyOpensOnlyWhenPresent) {
  TWinVersionSource source;
  {
    THotfixKeyState absent(false);
    EXPECT_FALSE(source.OpenHotfixKey());
  }
  {
    THotfixKeyState present(true);
    EXPECT_TRUE(source.OpenHotfixKey());
    source.CloseHotfixKey();
    EXPECT_TRUE(source.OpenHotfixKey());  // and again: the first one was closed
  }
}

TEST(WinVersionLine, BasicRecordPathReadsTheRegistryProductType) {
  TAlteredSource source(std::nullopt);
  EXPECT_EQ(GetWindowsVersionText(source), "Workstation 6.1Service Pack 1 (Build 7601)");
}

TEST(WinVersionLine, NtFourServicePackSixLooksForTheHotfixKey) {
  TVersionRecord nt4;
  nt4.majorVersion = 4;
  nt4.platformId = kPlatformNt;
  nt4.buildNumber = 1381;
  nt4.servicePack = "Service Pack 6";
  nt4.productType = kWorkstation;
  {
    THotfixKeyState absent(false);
    TAlteredSource source(nt4);
    EXPECT_EQ(GetWindowsVersionText(source),
              "Microsoft Windows NT Workstation 4.0 Service Pack 6 (Build 1381)");
  }
  THotfixKeyState present(true);
  TAlteredSource source(nt4);
  EXPECT_EQ(GetWindowsVersionText(source),
            "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)");
}

}  // namespace
}  // namespace vorlix
