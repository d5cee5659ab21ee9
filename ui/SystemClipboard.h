// Puts the clipboard report on the platform's clipboard, replacing what it
// held. The platform file is chosen in CMake: on Linux Qt's clipboard; on
// Windows the system's clipboard calls, as Qt's Windows clipboard only
// prints a warning when the clipboard cannot be taken. There the report
// goes on as 8-bit text in the system's code page (CF_TEXT, with the
// system's locale as CF_LOCALE) and as Unicode text (CF_UNICODETEXT).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "report/WindowsVersion.h"

class QWidget;

namespace vorlix {

// The clipboard stayed locked by another program: "Zwischenablage kann
// nicht geöffnet werden". The clipboard keeps what it held.
class EClipboardException : public std::runtime_error {
 public:
  EClipboardException();
};

// The report of `protokoll` with `osText` (read in `osCoding`) on the
// clipboard; `owner` is the window that owns the clipboard's contents.
// Returns the report's length in bytes of its 8-bit text. Throws
// EClipboardException when the clipboard cannot be opened.
std::size_t PutReportOnClipboard(QWidget& owner, const std::string& protokoll,
                                 const std::string& osText, TOsTextCoding osCoding);

}  // namespace vorlix
