/*
 * Opens the clipboard with a bounded wait and replaces its contents in several formats. The 8-bit
 * form is derived from the UTF-16 one beforehand; both are then set within a single open.
 */
#include "clipboard/win/WinClipboard.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "text/CodePage.h"

namespace vorlix::win {

namespace {

// Hands `bytes` bytes at `data` to the clipboard as `format`; the clipboard
// owns the memory once it took it.
bool SetData(UINT format, const void* data, std::size_t bytes) {
  // SetClipboardData needs movable memory, hence the lock around the copy.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) throw std::bad_alloc();
  std::memcpy(GlobalLock(memory), data, bytes);
  GlobalUnlock(memory);
  if (SetClipboardData(format, memory) != nullptr) return true;
  // The system did not take the block, so it is still ours to free.
  GlobalFree(memory);
  return false;
}

}  // namespace

bool OpenClipboardWithRetries(void* owner) {
  for (int attempt = 0; attempt < kClipboardOpenAttempts; ++attempt) {
    // No sleep before the first try: ten attempts make nine pauses, about 90 ms.
    if (attempt > 0) Sleep(kClipboardOpenRetryMs);
    if (OpenClipboard(static_cast<HWND>(owner))) return true;
  }
  return false;
}

TClipboardTexts ClipboardTextsOf(const std::u16string& unicode) {
  TClipboardTexts texts;
  texts.unicode = unicode;
  texts.codePage.reserve(unicode.size());
  for (const char16_t c : unicode) {
    const int byte = UnicodeToCodePage(c);
    texts.codePage += byte >= 0 ? static_cast<char>(byte) : '?';
  }
  return texts;
}

bool SetClipboardTexts(void* owner, const TClipboardTexts& texts) {
  const LCID locale = GetSystemDefaultLCID();  // the locale whose code page is the system's
  if (!OpenClipboardWithRetries(owner)) return false;
  // Emptying comes first, as it makes `owner` the clipboard's owner; the first failure skips the
  // rest. Sizes include the NUL: "ab" takes 6 bytes as UTF-16 and 3 as CF_TEXT.
  const bool set = EmptyClipboard() &&
                   SetData(CF_UNICODETEXT, texts.unicode.c_str(),
                           (texts.unicode.size() + 1) * sizeof(char16_t)) &&
                   SetData(CF_TEXT, texts.codePage.c_str(), texts.codePage.size() + 1) &&
                   SetData(CF_LOCALE, &locale, sizeof locale);
  CloseClipboard();
  return set;
}

}  // namespace vorlix::win
