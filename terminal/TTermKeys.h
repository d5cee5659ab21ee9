// What a key pressed in the console view does, without the widget: the
// one table of the view's keys (TComTerminal.h lists them for the user).
//
// In order of precedence:
//  - Shift+PageUp / Shift+PageDown scroll the view by a page;
//  - Ctrl+Tab and Ctrl+Shift+Tab (which arrives as Backtab) move the focus
//    to the next and the previous control;
//  - Ctrl+Shift+C copies the selection; Ctrl+Shift+V and Shift+Insert
//    paste the clipboard (a modifier of the keypad does not count);
//  - Alt with a function key or the space bar is left to the window (the
//    system's Alt+F4 and window menu);
//  - keys that send: the arrow keys, Home, End, Insert, Delete, Page Up,
//    Page Down, F1-F12 and Shift+Tab their sequence (TTermKey); Enter
//    (either), Backspace, Tab and Escape their control character, whatever
//    text the platform gives them; any other key that has text, that text.
//    Shift and Ctrl do not change a key's sequence (Ctrl+letter is the
//    platform's control character); Alt without Ctrl puts an ESC before a
//    character and gives a TTermKey xterm's Alt form (`alt`); Ctrl+Alt is
//    AltGr on Windows: its text goes as it is;
//  - every other key is left to the window.
#pragma once

#include <QKeyEvent>
#include <QString>

#include "terminal/TTermModel.h"

namespace vorlix {

enum class TTermKeyAction {
  kNone,  // left to the window
  kScrollPageUp,
  kScrollPageDown,
  kFocusNext,
  kFocusPrevious,
  kCopy,
  kPaste,
  kSendKey,   // `key`'s sequence
  kSendChar,  // the control character `ch`
  kSendText,  // `text`, as typed
};

struct TTermKeyPress {
  TTermKeyAction action = TTermKeyAction::kNone;
  TTermKey key = TTermKey::kUp;
  char32_t ch = 0;
  QString text;
  bool alt = false;  // sent with Alt (see above)
};

TTermKeyPress TermKeyPress(const QKeyEvent& event);

}  // namespace vorlix
