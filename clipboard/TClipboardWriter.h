// TClipboardWriter: puts a text on the clipboard or the primary selection,
// replacing what it held: the window's report ("Log in Zwischenablage
// kopieren") and the console view's copy (Ctrl+Shift+C, and a selection
// made with the mouse, for the primary selection).
//
// MakeClipboardWriter gives the platform's writer, chosen in CMake:
//  - Windows: the system's clipboard calls (clipboard/win/), as Qt's
//    Windows clipboard only prints a warning when the clipboard cannot be
//    taken. The text goes on as Unicode text (CF_UNICODETEXT) and as 8-bit
//    text in the system's code page (CF_TEXT, with the system's locale as
//    CF_LOCALE); for the report, whose characters each stand for one of
//    its bytes, that 8-bit text is the report's very bytes. A clipboard
//    that another program keeps locked raises EClipboardException, and
//    the clipboard keeps what it held. Windows has no primary selection.
//  - elsewhere: Qt's clipboard, which hands the text to the display server
//    and cannot be refused; the primary selection where the platform has
//    one (X11).
#pragma once

#include <QString>
#include <memory>

#include "clipboard/TClipboardReader.h"

class QWidget;

namespace vorlix {

class TClipboardWriter {
 public:
  virtual ~TClipboardWriter() = default;

  // Replaces the contents of `target` with `text`, owned by `owner`'s
  // window. Throws EClipboardException when the clipboard stays locked. A
  // primary selection where the platform has none is left alone.
  virtual void Write(TClipboardSource target, const QString& text, QWidget& owner) = 0;
};

std::unique_ptr<TClipboardWriter> MakeClipboardWriter();

}  // namespace vorlix
