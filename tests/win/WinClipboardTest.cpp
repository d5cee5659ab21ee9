// Writing the Windows clipboard (clipboard/win/WinClipboard): a text's two
// forms in the system's code page (the report's very bytes for the
// report), what the clipboard holds after the setting, and a clipboard
// that another thread keeps open. Runs in the Western and the Cyrillic run
// of the code-page tests (VORLIX_EXPECTED_ACP).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "clipboard/win/WinClipboard.h"
#include "report/ClipboardReport.h"
#include "text/CodePage.h"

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

// The report as the window hands it to the writer: each byte its
// character.
TClipboardTexts ReportTexts(const std::string& log, const std::string& os = "OS") {
  return win::ClipboardTextsOf(CodePageToUtf16(BuildClipboardReport(log, os)));
}

TEST(WinClipboard, TheReportsEightBitFormIsTheReportsVeryBytes) {
  const std::string log = "dbox2> " + UpperLetters() + "\r\ndsID=0123456789012345678901234";
  const std::string os = "Professional Service Pack 1 (Build 7601)";
  const TClipboardTexts texts = ReportTexts(log, os);
  EXPECT_EQ(texts.codePage, BuildClipboardReport(log, os));
  EXPECT_EQ(texts.unicode, CodePageToUtf16(BuildClipboardReport(log, os)));
  const char16_t firstLetter = GetACP() == 1251 ? u'\u0410' : u'\u00C0';  // А or À
  EXPECT_EQ(texts.unicode.substr(7, 2), (std::u16string{firstLetter, char16_t(firstLetter + 1)}));
}

TEST(WinClipboard, ACharacterTheCodePageLacksIsAQuestionMarkInTheEightBitForm) {
  const TClipboardTexts texts = win::ClipboardTextsOf(u"Betriebssystem: \u00DC \u0416\r\n");
  EXPECT_EQ(texts.unicode, u"Betriebssystem: \u00DC \u0416\r\n");
  const std::string expected = GetACP() == 1251 ? "? \xC6" : "\xDC ?";
  EXPECT_EQ(texts.codePage, "Betriebssystem: " + expected + "\r\n");
}

TEST(WinClipboard, SetsTheTextTheUnicodeTextAndTheSystemsLocale) {
  TOwner owner;
  const TClipboardTexts texts = ReportTexts("dbox2> " + UpperLetters());
  ASSERT_TRUE(win::SetClipboardTexts(owner.Handle(), texts));
  const TClipboardContents contents = ReadClipboard();
  EXPECT_EQ(contents.text, texts.codePage);
  EXPECT_EQ(contents.unicode, texts.unicode);
  EXPECT_EQ(contents.locale, GetSystemDefaultLCID());
}

TEST(WinClipboard, AClipboardHeldOpenElsewhereKeepsWhatItHeld) {
  TOwner owner;
  const TClipboardTexts before = ReportTexts("before");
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
  const TClipboardTexts after = win::ClipboardTextsOf(u"after: a copy from the view");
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
