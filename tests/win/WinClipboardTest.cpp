// The clipboard report on the Windows clipboard (ui/win/WinClipboard): its
// two forms in the system's code page, what the clipboard holds after the
// setting, and a clipboard that another thread keeps open. Runs in the
// Western and the Cyrillic run of the code-page tests (VORLIX_EXPECTED_ACP).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "report/ClipboardReport.h"
#include "text/CodePage.h"
#include "ui/win/WinClipboard.h"

namespace vorlix {
namespace {

using win::TClipboardTexts;

// A window that owns what the tests put on the clipboard.
class TOwner {
 public:
  TOwner()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr)) {}
  ~TOwner() { DestroyWindow(window_); }
  HWND Handle() const { return window_; }

 private:
  HWND window_;
};

struct TClipboardContents {
  std::string text;  // CF_TEXT
  std::u16string unicode;
  LCID locale = 0;
};

TClipboardContents ReadClipboard() {
  TClipboardContents contents;
  if (!OpenClipboard(nullptr)) return contents;
  if (HANDLE text = GetClipboardData(CF_TEXT)) {
    contents.text = static_cast<const char*>(GlobalLock(text));
    GlobalUnlock(text);
  }
  if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
    contents.unicode = static_cast<const char16_t*>(GlobalLock(unicode));
    GlobalUnlock(unicode);
  }
  if (HANDLE locale = GetClipboardData(CF_LOCALE)) {
    contents.locale = *static_cast<const LCID*>(GlobalLock(locale));
    GlobalUnlock(locale);
  }
  CloseClipboard();
  return contents;
}

// The upper half of the code page's letters: C0..FF.
std::string UpperLetters() {
  std::string bytes;
  for (int b = 0xC0; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST(WinClipboard, TheReportsFormsAreTheReportInTheCodePageAndInUnicode) {
  const std::string log = "dbox2> " + UpperLetters() + "\r\ndsID=0123456789012345678901234";
  const std::string os = "Professional Service Pack 1 (Build 7601)";
  const TClipboardTexts texts = win::ClipboardReportTexts(log, os, TOsTextCoding::kCodePage);
  EXPECT_EQ(texts.codePage, BuildClipboardReport(log, os));
  EXPECT_EQ(texts.unicode, CodePageToUtf16(BuildClipboardReport(log, os)));
  const char16_t firstLetter = GetACP() == 1251 ? u'\u0410' : u'\u00C0';  // А or À
  EXPECT_EQ(texts.unicode.substr(7, 2), (std::u16string{firstLetter, char16_t(firstLetter + 1)}));
}

TEST(WinClipboard, AUtf8OperatingSystemTextIsConvertedForBothForms) {
  const TClipboardTexts texts =
      win::ClipboardReportTexts("x", "\xC3\x9C \xD0\x96", TOsTextCoding::kUtf8);  // "Ü Ж"
  EXPECT_NE(texts.unicode.find(u"Betriebssystem: \u00DC \u0416\r\n"), std::u16string::npos);
  const std::string expected = GetACP() == 1251 ? "? \xC6" : "\xDC ?";
  EXPECT_NE(texts.codePage.find("Betriebssystem: " + expected + "\r\n"), std::string::npos);
}

TEST(WinClipboard, SetsTheTextTheUnicodeTextAndTheSystemsLocale) {
  TOwner owner;
  const TClipboardTexts texts =
      win::ClipboardReportTexts("dbox2> " + UpperLetters(), "OS", TOsTextCoding::kCodePage);
  ASSERT_TRUE(win::SetClipboardTexts(owner.Handle(), texts));
  const TClipboardContents contents = ReadClipboard();
  EXPECT_EQ(contents.text, texts.codePage);
  EXPECT_EQ(contents.unicode, texts.unicode);
  EXPECT_EQ(contents.locale, GetSystemDefaultLCID());
}

TEST(WinClipboard, AClipboardHeldOpenElsewhereKeepsWhatItHeld) {
  TOwner owner;
  const TClipboardTexts before =
      win::ClipboardReportTexts("before", "OS", TOsTextCoding::kCodePage);
  ASSERT_TRUE(win::SetClipboardTexts(owner.Handle(), before));

  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    const bool held = OpenClipboard(nullptr);
    SetEvent(opened);
    WaitForSingleObject(release, INFINITE);
    if (held) CloseClipboard();
  });
  WaitForSingleObject(opened, INFINITE);
  const TClipboardTexts after = win::ClipboardReportTexts("after", "OS", TOsTextCoding::kCodePage);
  EXPECT_FALSE(win::SetClipboardTexts(owner.Handle(), after));
  SetEvent(release);
  holder.join();
  CloseHandle(opened);
  CloseHandle(release);

  EXPECT_EQ(ReadClipboard().text, before.codePage);
  EXPECT_TRUE(win::SetClipboardTexts(owner.Handle(), after)) << "free again";
  EXPECT_EQ(ReadClipboard().text, after.codePage);
}

}  // namespace
}  // namespace vorlix
