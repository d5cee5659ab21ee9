// The Windows clipboard through the system's own calls, without Qt: opening
// it (the one place that waits for another program to let it go), and
// replacing its contents with a text in its two forms. The writer
// (WinClipboardWriter.cpp) puts the window's report and the view's copy on
// it through SetClipboardTexts; the paste's read (WinClipboardRead.cpp)
// opens it the same way.
#pragma once

#include <string>

namespace vorlix::win {

// How often opening the clipboard is tried, and how far apart: another
// program (a clipboard manager reading it) may hold it for a moment.
inline constexpr int kClipboardOpenAttempts = 10;
inline constexpr unsigned kClipboardOpenRetryMs = 10;

// Opens the clipboard for the window `owner` (an HWND; nullptr to read),
// trying kClipboardOpenAttempts times; false when it stayed locked. After
// true the caller closes it (CloseClipboard).
bool OpenClipboardWithRetries(void* owner);

// A text as the clipboard takes it: 8-bit in the system's code page
// (CF_TEXT, read in the system's locale, CF_LOCALE) and the same text in
// UTF-16 (CF_UNICODETEXT).
struct TClipboardTexts {
  std::string codePage;
  std::u16string unicode;
};

// `unicode` in both forms: each code unit becomes its byte in the code
// page, or '?' where the code page has none. A text made of the code
// page's characters (text/CodePage.h), as the report is, so becomes
// exactly the bytes it was made of.
TClipboardTexts ClipboardTextsOf(const std::u16string& unicode);

// Replaces the clipboard's contents with `texts` and the system's locale,
// owned by the window `owner` (an HWND). Returns false, with the contents
// left as they were, when the clipboard stayed locked; false also when the
// system refused the data after emptying the clipboard.
bool SetClipboardTexts(void* owner, const TClipboardTexts& texts);

}  // namespace vorlix::win
