// The clipboard report on the Windows clipboard, through the system's own
// calls and without Qt: the report's two forms, and the setting that
// notices a clipboard another program keeps locked. ui/win's
// PutReportOnClipboard is the window's side of it.
#pragma once

#include <string>

#include "report/WindowsVersion.h"

namespace vorlix::win {

// The report as the clipboard takes it: the 8-bit text in the system's code
// page (CF_TEXT, read in the system's locale, CF_LOCALE) and the same text
// in UTF-16 (CF_UNICODETEXT).
struct TClipboardTexts {
  std::string codePage;
  std::u16string unicode;
};

// The report of `protokoll` with `osText` (read in `osCoding`) in both
// forms, built from the report's parts; a character of a UTF-8
// operating-system text that the code page lacks becomes '?' in the 8-bit
// form.
TClipboardTexts ClipboardReportTexts(const std::string& protokoll, const std::string& osText,
                                     TOsTextCoding osCoding);

// How often opening the clipboard is tried, and how far apart: another
// program (a clipboard manager reading it) may hold it for a moment.
inline constexpr int kClipboardOpenAttempts = 10;
inline constexpr unsigned kClipboardOpenRetryMs = 10;

// Replaces the clipboard's contents with `texts` and the system's locale,
// owned by the window `owner` (an HWND). Returns false, with the contents
// left as they were, when the clipboard stayed locked; false also when the
// system refused the data after emptying the clipboard.
bool SetClipboardTexts(void* owner, const TClipboardTexts& texts);

}  // namespace vorlix::win
