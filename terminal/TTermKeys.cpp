/*
 * Turns a Qt key event into one action for the console view, with no state kept between events.
 * The view's own commands (scroll, focus, clipboard) are tried first. A key that none of them
 * claims is then either left to the window or turned into something to send. The result carries
 * its data in the field that matches its action; kNone means the window keeps the key.
 */
#include "terminal/TTermKeys.h"

#include <optional>

namespace vorlix {

namespace {

std::optional<TTermKey> TerminalKey(int key) {
  switch (key) {
    case Qt::Key_Up:
      return TTermKey::kUp;
    case Qt::Key_Down:
      return TTermKey::kDown;
    case Qt::Key_Right:
      return TTermKey::kRight;
    case Qt::Key_Left:
      return TTermKey::kLeft;
    case Qt::Key_Home:
      return TTermKey::kHome;
    case Qt::Key_End:
      return TTermKey::kEnd;
    case Qt::Key_Insert:
      return TTermKey::kInsert;
    case Qt::Key_Delete:
      return TTermKey::kDelete;
    case Qt::Key_PageUp:
      return TTermKey::kPageUp;
    case Qt::Key_PageDown:
      return TTermKey::kPageDown;
    case Qt::Key_Backtab:  // Shift+Tab
      return TTermKey::kBackTab;
    default:
      break;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    // Relies on F1 to F12 being consecutive in both enums: Qt::Key_F5 is 4 past Key_F1, so it
    // gives kF1 + 4, which is kF5.
    return static_cast<TTermKey>(static_cast<int>(TTermKey::kF1) + (key - Qt::Key_F1));
  }
  return std::nullopt;
}

// Keys whose byte does not depend on the platform's key text.
std::optional<char32_t> ControlKeyChar(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return U'\r';
    case Qt::Key_Backspace:
      return U'\x08';
    case Qt::Key_Tab:
      return U'\t';
    case Qt::Key_Escape:
      return U'\x1b';
    default:
      return std::nullopt;
  }
}

std::optional<TTermKeyAction> ScrollAction(const QKeyEvent& event) {
  // An exact match, so Ctrl+Shift+PageUp does not scroll but goes on to be sent as Page Up.
  if (event.modifiers() != Qt::ShiftModifier) return std::nullopt;
  if (event.key() == Qt::Key_PageUp) return TTermKeyAction::kScrollPageUp;
  if (event.key() == Qt::Key_PageDown) return TTermKeyAction::kScrollPageDown;
  return std::nullopt;
}

std::optional<TTermKeyAction> FocusAction(const QKeyEvent& event) {
  const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
  if (!tab || !(event.modifiers() & Qt::ControlModifier)) return std::nullopt;
  // Backtab counts as previous even without the Shift modifier, and so does a Key_Tab that comes
  // with Shift.
  const bool next = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
  return next ? TTermKeyAction::kFocusNext : TTermKeyAction::kFocusPrevious;
}

std::optional<TTermKeyAction> ClipboardAction(const QKeyEvent& event) {
  // Without this mask, Shift+Insert on the keypad would fail the exact comparisons below.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  if (modifiers == ctrlShift && event.key() == Qt::Key_C) return TTermKeyAction::kCopy;
  if ((modifiers == ctrlShift && event.key() == Qt::Key_V) ||
      (modifiers == Qt::ShiftModifier && event.key() == Qt::Key_Insert)) {
    return TTermKeyAction::kPaste;
  }
  return std::nullopt;
}

// Alt+F4 closes the window and Alt+Space opens its menu (Windows).
bool LeftToTheSystem(const QKeyEvent& event) {
  return (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F35) || event.key() == Qt::Key_Space;
}

// The lookup order matters: Enter or Escape may also carry text, so the fixed tables are asked
// before event.text().
TTermKeyPress SendingKeyPress(const QKeyEvent& event, bool alt) {
  TTermKeyPress press;
  if (const std::optional<TTermKey> key = TerminalKey(event.key())) {
    press.action = TTermKeyAction::kSendKey;
    press.key = *key;
  } else if (const std::optional<char32_t> c = ControlKeyChar(event.key())) {
    press.action = TTermKeyAction::kSendChar;
    press.ch = *c;
  } else if (!event.text().isEmpty()) {
    press.action = TTermKeyAction::kSendText;
    press.text = event.text();
  } else {
    // No sequence, character or text, as for Shift pressed alone: the action is still kNone.
    return press;
  }
  press.alt = alt;
  return press;
}

}  // namespace

TTermKeyPress TermKeyPress(const QKeyEvent& event) {
  // The first match wins. These rules must run before SendingKeyPress, which would send Page Up or
  // a tab for the same keys.
  for (auto rule : {&ScrollAction, &FocusAction, &ClipboardAction}) {
    if (const std::optional<TTermKeyAction> action = rule(event))
      return {*action, {}, 0, {}, false};
  }
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  const bool alt = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
  // Must precede SendingKeyPress, which would otherwise send Alt+F4 as a key sequence.
  if (alt && LeftToTheSystem(event)) return {};
  return SendingKeyPress(event, alt);
}

}  // namespace vorlix
