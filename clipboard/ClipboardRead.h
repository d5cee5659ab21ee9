// What one read of the clipboard gives, and the bounds every platform's
// reader keeps (no Qt, so the readers' cores are tested on their own).
//
// A paste sends at most kMaxPasteChars characters. A reader never takes
// more than kClipboardCapBytes bytes of the clipboard's text into memory:
// beyond that it answers "too long" without reading the rest. The cap
// holds kMaxPasteChars characters in any of the forms a clipboard hands
// out (UTF-8 and UTF-16 take at most 4 bytes a character, Latin-1 one), so
// a text within the limit is never refused by the cap; the exact character
// limit is checked after decoding. A reader that has no answer after
// kClipboardDeadlineMs gives up ("no answer").
#pragma once

#include <cstddef>
#include <string>

namespace vorlix {

inline constexpr std::size_t kMaxPasteChars = 65536;
inline constexpr std::size_t kClipboardCapBytes = 4 * kMaxPasteChars;
inline constexpr int kClipboardDeadlineMs = 1000;

enum class TClipboardOutcome {
  kText,      // the text, within the cap
  kEmpty,     // no text: nothing owns it, it is empty, or holds no text form
  kTooLong,   // more than the cap: refused without reading it all
  kNoAnswer,  // no answer within the deadline (or the clipboard stayed locked)
};

// A read's result in UTF-16 (the Windows clipboard's own form).
struct TClipboardRead {
  TClipboardOutcome outcome = TClipboardOutcome::kEmpty;
  std::u16string text;  // kText only
};

}  // namespace vorlix
