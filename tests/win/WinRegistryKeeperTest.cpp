// The registry keeper of the file dialog's settings (ui/win/WinRegistryKeeper)
// against Wine's registry: a key noted, then written the way Qt's file
// dialog writes it (keys made on the way, values set, replaced and
// deleted, subkeys added and removed), is back exactly as it was after
// Restore(), down to value types and bytes; a missing key is deleted with
// everything written under it, while keys beside and above stay as they
// are. Each case works under a scratch key of its own in HKEY_CURRENT_USER.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/win/WinRegistryKeeper.h"

namespace vorlix::win {
namespace {

constexpr wchar_t kScratch[] = L"Software\\VorlixKeeperTest";

// Key handling for the cases, asserting each step took.
void SetValue(const std::wstring& path, const std::wstring& name, DWORD type,
              const std::vector<BYTE>& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(
      RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

std::vector<BYTE> Bytes(const std::wstring& text) {  // REG_SZ / REG_MULTI_SZ data
  const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
  return {first, first + (text.size() + 1) * sizeof(wchar_t)};
}

void SetText(const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  SetValue(path, name, REG_SZ, Bytes(text));
}

void DeleteValue(const std::wstring& path, const std::wstring& name) {
  EXPECT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str()), ERROR_SUCCESS);
}

void DeleteKey(const std::wstring& path) {
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
}

bool Exists(const std::wstring& path) {
  return ReadRegistryTree(HKEY_CURRENT_USER, path) != nullptr;
}

// A case: the keys there before (under the scratch key), the key kept, and
// what is written while it is kept.
struct TKeeperCase {
  const char* name;
  std::function<void(const std::wstring& root)> before;
  const wchar_t* kept;  // below the scratch key
  std::function<void(const std::wstring& kept)> meanwhile;
};

// The file dialog's values as Qt writes them (REG_SZ, REG_MULTI_SZ, the
// @Variant byte arrays as REG_BINARY), a DWORD and the key's default value.
void DialogGroup(const std::wstring& path) {
  SetText(path, L"viewMode", L"Detail");
  SetValue(path, L"history", REG_MULTI_SZ,
           Bytes(std::wstring(L"file:///C:/a\0file:///D:/b\0", 26)));
  SetValue(path, L"treeViewHeader", REG_BINARY, {0x40, 0x00, 0xff, 0x01});
  SetValue(path, L"sidebarWidth", REG_DWORD, {0x78, 0, 0, 0});
  SetText(path, L"", L"default value");
  SetText(path + L"\\Sub", L"inner", L"kept");
}

// What Qt's dialog does on its way: makes keys, sets, replaces, deletes.
void DialogWrites(const std::wstring& path) {
  SetText(path, L"viewMode", L"List");
  SetText(path, L"lastVisited", L"file:///C:/users");
  SetValue(path, L"sidebarWidth", REG_SZ, Bytes(L"120"));  // same name, another type
  SetText(path, L"qtVersion", L"6.4.2");
  SetText(path + L"\\New\\Deeper", L"x", L"y");
}

const TKeeperCase kCases[] = {
    {"NothingExisted", [](const std::wstring&) {}, L"\\QtProject\\OrganizationDefaults\\FileDialog",
     DialogWrites},
    {"OnlyTheOrganisationExisted",
     [](const std::wstring& root) {
       SetText(root + L"\\QtProject", L"other", L"program's");
       SetText(root + L"\\QtProject\\OtherProgram", L"size", L"3");
     },
     L"\\QtProject\\OrganizationDefaults\\FileDialog", DialogWrites},
    {"TheGroupExisted",
     [](const std::wstring& root) {
       DialogGroup(root + L"\\QtProject\\OrganizationDefaults\\FileDialog");
       SetText(root + L"\\QtProject\\OrganizationDefaults", L"beside", L"the group");
     },
     L"\\QtProject\\OrganizationDefaults\\FileDialog",
     [](const std::wstring& kept) {
       DialogWrites(kept);
       DeleteValue(kept, L"history");
       DeleteValue(kept, L"");
       DeleteKey(kept + L"\\Sub");
     }},
    {"TheGroupExistedAndWentMeanwhile",
     [](const std::wstring& root) { DialogGroup(root + L"\\Group"); }, L"\\Group",
     [](const std::wstring& kept) { DeleteKey(kept); }},
    {"TheGroupExistedEmpty",
     [](const std::wstring& root) {
       HKEY key = nullptr;
       ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (root + L"\\Group").c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                 ERROR_SUCCESS);
       RegCloseKey(key);
     },
     L"\\Group", DialogWrites},
};

class RegistryKeeperTest : public testing::TestWithParam<TKeeperCase> {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch);
    SetText(kScratch, L"scratch", L"root");  // the scratch key exists in every case
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kScratch); }
};

TEST_P(RegistryKeeperTest, PutsTheRegistryBackExactly) {
  const TKeeperCase& row = GetParam();
  row.before(kScratch);
  const auto before = ReadRegistryTree(HKEY_CURRENT_USER, kScratch);
  ASSERT_NE(before, nullptr);
  const std::wstring kept = std::wstring(kScratch) + row.kept;

  const TRegistryKeeper keeper(HKEY_CURRENT_USER, kept);
  row.meanwhile(kept);
  const auto written = ReadRegistryTree(HKEY_CURRENT_USER, kScratch);
  ASSERT_NE(written, nullptr);
  ASSERT_NE(*written, *before) << "the case writes something to put back";

  EXPECT_TRUE(keeper.Restore());
  const auto after = ReadRegistryTree(HKEY_CURRENT_USER, kScratch);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(*after == *before) << "the scratch key, everything under it, is as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryKeeperTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryKeeperTest, DeletesTheHighestMissingKeyAndNothingBesideIt) {
  const std::wstring organisation = std::wstring(kScratch) + L"\\QtProject";
  const TRegistryKeeper keeper(HKEY_CURRENT_USER,
                               organisation + L"\\OrganizationDefaults\\FileDialog");
  DialogWrites(organisation + L"\\OrganizationDefaults\\FileDialog");
  SetText(std::wstring(kScratch) + L"\\Beside", L"written", L"meanwhile");

  EXPECT_TRUE(keeper.Restore());
  EXPECT_FALSE(Exists(organisation)) << "the organisation's key did not exist: it is gone";
  EXPECT_TRUE(Exists(std::wstring(kScratch) + L"\\Beside")) << "a key beside it stays";
  EXPECT_TRUE(Exists(kScratch));
}

TEST_F(RegistryKeeperTest, ReadsValuesWithTheirTypesAndBytes) {
  const std::wstring group = std::wstring(kScratch) + L"\\Group";
  DialogGroup(group);
  const auto tree = ReadRegistryTree(HKEY_CURRENT_USER, group);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->values.size(), 5u);
  EXPECT_EQ(tree->values.at(L"treeViewHeader").type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(tree->values.at(L"treeViewHeader").data, (std::vector<BYTE>{0x40, 0x00, 0xff, 0x01}));
  EXPECT_EQ(tree->values.at(L"history").type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(tree->values.at(L"history").data.size(),
            27 * sizeof(wchar_t));  // two strings, two NULs
  EXPECT_EQ(tree->values.at(L"").data, Bytes(L"default value"));
  ASSERT_EQ(tree->subkeys.size(), 1u);
  EXPECT_EQ(tree->subkeys.at(L"Sub").values.at(L"inner").data, Bytes(L"kept"));
  EXPECT_EQ(ReadRegistryTree(HKEY_CURRENT_USER, group + L"\\Missing"), nullptr);
}

}  // namespace
}  // namespace vorlix::win
