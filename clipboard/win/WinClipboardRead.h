// The clipboard's text through the system's calls, without Qt: the Windows
// reader's work (WinClipboardReader.cpp runs it on a TDetachedRead). It may
// block as long as the clipboard's owner takes to render its text, so it
// never runs on the user-interface thread.
#pragma once

#include <cstddef>

#include "clipboard/ClipboardRead.h"

namespace vorlix::win {

// What the system may add to a memory block beyond the text and its
// terminating NUL (its allocation granularity).
inline constexpr std::size_t kBlockSlackBytes = 64;

// The clipboard's Unicode text (CF_UNICODETEXT) up to its first NUL;
// kNoAnswer when the clipboard stays locked (OpenClipboardWithRetries).
// kTooLong, with nothing copied, when its memory block is larger than
// `capBytes` and the slack; kEmpty when it holds no (or an empty) text.
TClipboardRead ReadClipboardText(std::size_t capBytes);

}  // namespace vorlix::win
