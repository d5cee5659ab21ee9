// What a key pressed in the console view does, without the widget: the
// one table of the view's keys (TComTerminal.h lists them for the user).
//
// In order of precedence:
//  - Shift+PageUp / Shift+PageDown scroll the view by a page;
//  - Ctrl+Tab and Ctrl+Shift+Tab (which arrives as Backtab) move the focus
//    to the next and the previous control;
//  - Ctrl+Shift+C copies the selection; Ctrl+Shift+V and Shift+Insert
//    paste the clipboard (a modifier of the keypad does not count);
//  - Alt without Ctrl is left to the window (its shortcuts);
//  - keys that send: the arrow keys, Home and Shift+Tab their cursor-key
//    sequence (TTermKey); Enter (either), Backspace, Tab and Escape their
//    control character, whatever text the platform gives them; any other
//    key that has text, that text;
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
  kSendKey,   // `key`'s cursor-key sequence
  kSendChar,  // the control character `ch`
  kSendText,  // `text`, as typed
};

struct TTermKeyPress {
  TTermKeyAction action = TTermKeyAction::kNone;
  TTermKey key = TTermKey::kUp;
  char32_t ch = 0;
  QString text;
};

TTermKeyPress TermKeyPress(const QKeyEvent& event);

}  // namespace vorlix
