/*
 * Builds the report in two encodings and puts both on the Windows clipboard. ClipboardReportTexts
 * is plain string work that never touches the clipboard, so its result is ready before
 * SetClipboardTexts opens it. While the clipboard is open, programs elsewhere cannot open it, so
 * only the emptying and the three SetData calls happen in between.
 */
#include "ui/win/WinClipboard.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "report/ClipboardReport.h"
#include "text/CodePage.h"
#include "text/WinText.h"

namespace vorlix::win {

namespace {

std::u16string Utf16FromUtf8(const std::string& utf8) {
  const std::wstring wide = WideFromUtf8(utf8);
  return std::u16string(wide.begin(), wide.end());
}

// UTF-16 to the code page; code units it lacks become '?'.
std::string CodePageFromUtf16(const std::u16string& text) {
  // The result has one byte per UTF-16 code unit, which is why text.size() is the exact size to
  // reserve; a surrogate pair therefore gives two bytes.
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t c : text) {
    const int byte = UnicodeToCodePage(c);
    bytes += byte >= 0 ? static_cast<char>(byte) : '?';
  }
  return bytes;
}

bool OpenWithRetries(HWND owner) {
  for (int attempt = 0; attempt < kClipboardOpenAttempts; ++attempt) {
    // No wait before the first attempt: a free clipboard costs no delay, a locked one 9 sleeps of
    // 10 ms, about 90 ms in which the calling thread stands still.
    if (attempt > 0) Sleep(kClipboardOpenRetryMs);
    if (OpenClipboard(owner)) return true;
  }
  return false;
}

// Hands `bytes` bytes at `data` to the clipboard as `format`; the clipboard
// owns the memory once it took it.
bool SetData(UINT format, const void* data, std::size_t bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) throw std::bad_alloc();
  std::memcpy(GlobalLock(memory), data, bytes);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory) != nullptr) return true;
  // A refused block still belongs to this function, so it is freed here; after a success it must
  // not be.
  GlobalFree(memory);
  return false;
}

}  // namespace

TClipboardTexts ClipboardReportTexts(const std::string& protokoll, const std::string& osText,
                                     TOsTextCoding osCoding) {
  const std::string logPart = ReportLogPart(protokoll);
  const TReportBlock block = ReportBlock();
  const std::u16string os =
      osCoding == TOsTextCoding::kCodePage ? CodePageToUtf16(osText) : Utf16FromUtf8(osText);
  TClipboardTexts texts;
  // Text already in the code page goes in byte for byte, without a detour through UTF-16.
  texts.codePage = logPart + block.beforeOsText +
                   (osCoding == TOsTextCoding::kCodePage ? osText : CodePageFromUtf16(os)) +
                   block.afterOsText;
  texts.unicode = CodePageToUtf16(logPart) + CodePageToUtf16(block.beforeOsText) + os +
                  CodePageToUtf16(block.afterOsText);
  return texts;
}

bool SetClipboardTexts(void* owner, const TClipboardTexts& texts) {
  const LCID locale = GetSystemDefaultLCID();  // the locale whose code page is the system's
  if (!OpenWithRetries(static_cast<HWND>(owner))) return false;
  // The chain stops at the first refusal. Sizes include the terminating zero: "AB" takes (2 + 1) *
  // 2 = 6 bytes as UTF-16 and 3 as CF_TEXT.
  const bool set = EmptyClipboard() &&
                   SetData(CF_UNICODETEXT, texts.unicode.c_str(),
                           (texts.unicode.size() + 1) * sizeof(char16_t)) &&
                   SetData(CF_TEXT, texts.codePage.c_str(), texts.codePage.size() + 1) &&
                   SetData(CF_LOCALE, &locale, sizeof locale);
  CloseClipboard();
  return set;
}

}  // namespace vorlix::win
