// The clipboard's text through the system's calls, without Qt: the Windows
// reader's work (terminal/win/WinClipboardReader.cpp runs it on a
// TDetachedRead). It may block as long as the clipboard's owner takes to
// render its text, so it never runs on the user-interface thread.
#pragma once

#include <cstddef>

#include "terminal/ClipboardRead.h"

namespace vorlix::win {

// How often opening the clipboard is tried, and how far apart: another
// program may hold it for a moment. Still locked after that: kNoAnswer.
inline constexpr int kReadOpenAttempts = 10;
inline constexpr unsigned kReadOpenRetryMs = 10;
// What the system may add to a memory block beyond the text and its
// terminating NUL (its allocation granularity).
inline constexpr std::size_t kBlockSlackBytes = 64;

// The clipboard's Unicode text (CF_UNICODETEXT) up to its first NUL.
// kTooLong, with nothing copied, when its memory block is larger than
// `capBytes` and the slack; kEmpty when it holds no (or an empty) text.
TClipboardRead ReadClipboardText(std::size_t capBytes);

}  // namespace vorlix::win
