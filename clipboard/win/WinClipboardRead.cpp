/*
 * Opens the clipboard, checks the block's size, then copies the text out before closing. The block
 * belongs to the clipboard, so the result must hold its own copy.
 */
#include "clipboard/win/WinClipboardRead.h"

#include <windows.h>

#include <algorithm>

#include "clipboard/win/WinClipboard.h"

namespace vorlix::win {

namespace {

// With the clipboard open.
TClipboardRead ReadOpened(std::size_t capBytes) {
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return {};
  const SIZE_T size = GlobalSize(data);
  // The size is that of the block, which may exceed the text's, hence the slack.
  if (size > capBytes + kBlockSlackBytes) return {TClipboardOutcome::kTooLong, {}};
  const auto* text = static_cast<const char16_t*>(GlobalLock(data));
  if (text == nullptr) return {};
  const char16_t* end = text + size / sizeof(char16_t);
  TClipboardRead result;
  // The search stops at the block's end, so a text without a NUL is not read past it.
  result.text.assign(text, std::find(text, end, u'\0'));
  GlobalUnlock(data);
  if (!result.text.empty()) result.outcome = TClipboardOutcome::kText;
  return result;
}

}  // namespace

TClipboardRead ReadClipboardText(std::size_t capBytes) {
  if (!OpenClipboardWithRetries(nullptr)) return {TClipboardOutcome::kNoAnswer, {}};
  TClipboardRead result = ReadOpened(capBytes);
  CloseClipboard();
  return result;
}

}  // namespace vorlix::win
