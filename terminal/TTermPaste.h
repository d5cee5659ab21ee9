// The bytes a pasted text becomes, without the widget: what the view sends
// for a paste, in one piece, as if it had been typed.
//
// Each character becomes its byte in the program's 8-bit code page
// (text/CodePage.h: Windows-1252 on Linux, the system's on Windows);
// characters the code page lacks, and halves of a broken surrogate pair,
// are left out. Every line end, "\r\n", "\n" or "\r", becomes one "\r",
// as the Enter key sends. A text of more than kMaxPasteChars characters
// (UTF-16 code units, the clipboard's own count) is refused whole, before
// any of it is converted; the clipboard's readers never take more than
// that in (clipboard/ClipboardRead.h).
#pragma once

#include <string>
#include <string_view>

#include "clipboard/ClipboardRead.h"

namespace vorlix {

struct TTermPaste {
  bool tooLong = false;  // refused whole: nothing to send
  std::string bytes;     // what to send; may be empty (nothing the code page has)
};

TTermPaste EncodePaste(std::u16string_view text);

}  // namespace vorlix
