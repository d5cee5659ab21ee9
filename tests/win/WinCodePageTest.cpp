// The 8-bit mapping on Windows follows the system's ANSI code page. The
// tests run twice: in a prefix whose locale gives Windows-1252 and in one
// whose locale gives Windows-1251 (Cyrillic); VORLIX_EXPECTED_ACP, set where
// the tests are registered, names the code page the run must see, so a run
// that did not get the locale fails instead of passing on the other table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "text/CodePage.h"

namespace vorlix {
namespace {

unsigned ExpectedCodePage() {
  const char* expected = std::getenv("VORLIX_EXPECTED_ACP");
  return expected != nullptr ? static_cast<unsigned>(std::atoi(expected)) : 0;
}

TEST(WinCodePage, IsTheSystemsAnsiCodePage) {
  ASSERT_NE(ExpectedCodePage(), 0u) << "VORLIX_EXPECTED_ACP is not set";
  EXPECT_EQ(GetACP(), ExpectedCodePage());
  EXPECT_EQ(CodePageNumber(), ExpectedCodePage());
}

struct TByteRow {
  unsigned codePage;
  unsigned char byte;
  char32_t unicode;
  bool undefined;
};

// Bytes whose meaning differs between the two code pages, and their gaps.
const TByteRow kRows[] = {
    {1252, 0x41, U'A', false},      {1252, 0x80, U'\u20AC', false}, {1252, 0xC0, U'\u00C0', false},
    {1252, 0xE4, U'\u00E4', false}, {1252, 0xFF, U'\u00FF', false}, {1252, 0x81, 0x81, true},
    {1252, 0x9D, 0x9D, true},       {1251, 0x41, U'A', false},      {1251, 0x80, U'\u0402', false},
    {1251, 0xA8, U'\u0401', false}, {1251, 0xC0, U'\u0410', false}, {1251, 0xE4, U'\u0434', false},
    {1251, 0xFF, U'\u044F', false}, {1251, 0x98, 0x98, true},
};

TEST(WinCodePage, MapsTheBytesOfTheSystemsCodePage) {
  int checked = 0;
  for (const TByteRow& row : kRows) {
    if (row.codePage != GetACP()) continue;
    ++checked;
    EXPECT_EQ(CodePageToUnicode(row.byte), row.unicode) << int{row.byte};
    EXPECT_EQ(IsCodePageUndefined(row.byte), row.undefined) << int{row.byte};
    EXPECT_EQ(UnicodeToCodePage(row.unicode), row.byte) << int{row.byte};
  }
  EXPECT_GT(checked, 0) << "no rows for code page " << GetACP();
}

TEST(WinCodePage, EveryByteComesBackAndForeignLettersHaveNone) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(UnicodeToCodePage(CodePageToUnicode(byte)), b) << b;
  }
  EXPECT_EQ(UnicodeToCodePage(U'\u4E00'), -1);
  EXPECT_EQ(UnicodeToCodePage(GetACP() == 1251 ? U'\u00E4' : U'\u0434'), -1);
}

TEST(WinCodePage, AgreesWithTheSystemsOwnConversion) {
  std::string all;
  for (int b = 0x20; b < 256; ++b) {
    if (!IsCodePageUndefined(static_cast<unsigned char>(b))) all += static_cast<char>(b);
  }
  std::wstring system(all.size(), L'\0');
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, all.data(), static_cast<int>(all.size()), system.data(),
                                static_cast<int>(system.size())),
            static_cast<int>(all.size()));
  const std::u16string ours = CodePageToUtf16(all);
  EXPECT_EQ(std::wstring(ours.begin(), ours.end()), system);
}

}  // namespace
}  // namespace vorlix
