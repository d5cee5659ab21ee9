// The port list from the registry: the system's list names the harness's
// port and is sorted ignoring letter case; a key of our own with a table of
// names shows the order exactly (COM10 before COM2) and that only text values
// count; a key that cannot be opened raises "Registry error".
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BoxLink.h"
#include "WinTestHelpers.h"
#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "serial/win/WinComPorts.h"
#include "text/TextCompare.h"

namespace vorlix {
namespace {

using wintest::BoxPortName;
using wintest::ErrorTextOf;

constexpr char kTestKey[] = "SOFTWARE\\VorlixTest\\PortList";

bool SortedIgnoringCase(const std::vector<std::string>& names) {
  return std::is_sorted(names.begin(), names.end(),
                        [](const auto& a, const auto& b) { return CompareTextNoCase(a, b) < 0; });
}

// A key of the local-machine hive filled by the test and removed afterwards.
class PortListKeyTest : public ::testing::Test {
 protected:
  PortListKeyTest() {
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  ~PortListKeyTest() override {
    RegCloseKey(key_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey);
  }
  void AddText(const char* name, const std::string& value) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }
  void AddNumber(const char* name, DWORD value) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
  }

 private:
  HKEY key_ = nullptr;
};

TEST(WinComPorts, SystemListNamesTheBoxPortAndIsSorted) {
  const std::vector<std::string> ports = EnumComPorts();
  EXPECT_NE(std::find(ports.begin(), ports.end(), BoxPortName()), ports.end());
  EXPECT_TRUE(SortedIgnoringCase(ports));
}

TEST_F(PortListKeyTest, NamesComeSortedIgnoringCase) {
  const char* const values[][2] = {
      {"\\Device\\Serial1", "COM2"}, {"\\Device\\Serial9", "COM10"}, {"\\Device\\VCP0", "com3"},
      {"\\Device\\Serial0", "COM1"}, {"\\Device\\Usb0", "COM21"},    {"\\Device\\Blue0", "Com100"},
  };
  for (const auto& value : values) AddText(value[0], value[1]);
  EXPECT_EQ(win::ReadComPortNames(kTestKey),
            (std::vector<std::string>{"COM1", "COM10", "Com100", "COM2", "COM21", "com3"}));
}

TEST_F(PortListKeyTest, OnlyTextValuesCount) {
  AddText("\\Device\\Serial4", "COM5");
  AddNumber("Count", 7);
  EXPECT_EQ(win::ReadComPortNames(kTestKey), std::vector<std::string>{"COM5"});
}

TEST_F(PortListKeyTest, EmptyKeyGivesEmptyList) {
  EXPECT_TRUE(win::ReadComPortNames(kTestKey).empty());
}

TEST(WinComPorts, KeyThatCannotBeOpenedIsARegistryError) {
  EXPECT_EQ(ErrorTextOf<EComPort>([] { win::ReadComPortNames("HARDWARE\\DEVICEMAP\\NoSuchKey"); }),
            "Registry error (win error code: 2)");
}

}  // namespace
}  // namespace vorlix
