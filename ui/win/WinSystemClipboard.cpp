// The Windows clipboard through the system's own calls. Another program
// may hold the clipboard open for a moment (a clipboard manager reading
// it), so opening is tried a few times, briefly apart, before the design's
// error is raised; the contents are replaced only once it is open, so a
// clipboard that stays locked keeps what it held.
#include <windows.h>

#include <QString>
#include <QWidget>
#include <cstring>
#include <new>

#include "report/ClipboardReport.h"
#include "text/CodePage.h"
#include "ui/SystemClipboard.h"

namespace vorlix {

namespace {

constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMs = 10;

bool OpenWithRetries(HWND owner) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0) Sleep(kOpenRetryMs);
    if (OpenClipboard(owner)) return true;
  }
  return false;
}

// Closes the clipboard however the setting ends.
struct TOpenClipboard {
  ~TOpenClipboard() { CloseClipboard(); }
};

// Hands `bytes` bytes at `data` to the clipboard as `format`; the
// clipboard owns the memory once it took it.
void SetData(UINT format, const void* data, std::size_t bytes) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) throw std::bad_alloc();
  std::memcpy(GlobalLock(memory), data, bytes);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory) == nullptr) {
    GlobalFree(memory);
    throw EClipboardException();
  }
}

// The operating-system text in the code page and in UTF-16.
std::string OsTextInCodePage(const std::string& osText, TOsTextCoding coding) {
  if (coding == TOsTextCoding::kCodePage) return osText;
  std::string bytes;
  for (const char32_t c : QString::fromStdString(osText).toUcs4()) {
    const int byte = UnicodeToCodePage(c);
    bytes += byte >= 0 ? static_cast<char>(byte) : '?';
  }
  return bytes;
}

std::u16string OsTextInUtf16(const std::string& osText, TOsTextCoding coding) {
  if (coding == TOsTextCoding::kCodePage) return CodePageToUtf16(osText);
  return QString::fromStdString(osText).toStdU16String();
}

}  // namespace

void PutReportOnClipboard(QWidget& owner, const std::string& protokoll, const std::string& osText,
                          TOsTextCoding osCoding) {
  const std::string logPart = ReportLogPart(protokoll);
  const TReportBlock block = ReportBlock();
  const std::string eightBit =
      logPart + block.beforeOsText + OsTextInCodePage(osText, osCoding) + block.afterOsText;
  const std::u16string unicode = CodePageToUtf16(logPart) + CodePageToUtf16(block.beforeOsText) +
                                 OsTextInUtf16(osText, osCoding) +
                                 CodePageToUtf16(block.afterOsText);
  const LCID locale = GetSystemDefaultLCID();  // the locale whose code page is the system's

  if (!OpenWithRetries(reinterpret_cast<HWND>(owner.window()->winId()))) {
    throw EClipboardException();
  }
  TOpenClipboard open;
  if (!EmptyClipboard()) throw EClipboardException();
  SetData(CF_UNICODETEXT, unicode.c_str(), (unicode.size() + 1) * sizeof(char16_t));
  SetData(CF_TEXT, eightBit.c_str(), eightBit.size() + 1);
  SetData(CF_LOCALE, &locale, sizeof locale);
}

}  // namespace vorlix
