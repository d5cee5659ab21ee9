// The view's key table (TTermKeys): what each key, with its modifiers and
// the text the platform gives it, does in the console view.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <ostream>

#include "terminal/TTermKeys.h"

namespace vorlix {
namespace {

using A = TTermKeyAction;

struct TKeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;  // what the platform gives the key
  A action;
  TTermKey cursorKey = TTermKey::kUp;  // kSendKey's; the others carry none
  char32_t ch = 0;                     // kSendChar's
  QString sent = {};                   // kSendText's
};

void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.name; }

class KeysTest : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(KeysTest, DoesWhatTheTableSays) {
  const TKeyCase& c = GetParam();
  const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
  const TTermKeyPress press = TermKeyPress(event);
  EXPECT_EQ(press.action, c.action);
  EXPECT_EQ(press.key, c.cursorKey);
  EXPECT_EQ(press.ch, c.ch);
  EXPECT_EQ(press.text, c.sent);
}

const Qt::KeyboardModifiers kNo = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysTest,
    ::testing::Values(
        TKeyCase{"Shift+PageUp scrolls", Qt::Key_PageUp, kShift, {}, A::kScrollPageUp},
        TKeyCase{"Shift+PageDown scrolls", Qt::Key_PageDown, kShift, {}, A::kScrollPageDown},
        TKeyCase{"PageUp alone: the window's", Qt::Key_PageUp, kNo, {}, A::kNone},
        TKeyCase{"Ctrl+Shift+PageUp: the window's", Qt::Key_PageUp, kCtrlShift, {}, A::kNone},
        TKeyCase{"Ctrl+Tab: next control", Qt::Key_Tab, kCtrl, "\t", A::kFocusNext},
        TKeyCase{
            "Ctrl+Shift+Tab: previous control", Qt::Key_Backtab, kCtrlShift, {}, A::kFocusPrevious},
        TKeyCase{"Ctrl+Shift+C copies", Qt::Key_C, kCtrlShift, "\x03", A::kCopy},
        TKeyCase{"Ctrl+Shift+V pastes", Qt::Key_V, kCtrlShift, "\x16", A::kPaste},
        TKeyCase{"Shift+Insert pastes", Qt::Key_Insert, kShift, {}, A::kPaste},
        TKeyCase{"Shift+Insert of the keypad pastes",
                 Qt::Key_Insert,
                 kShift | Qt::KeypadModifier,
                 {},
                 A::kPaste},
        TKeyCase{"Ctrl+C goes to the box", Qt::Key_C, kCtrl, "\x03", A::kSendText, {}, 0, "\x03"},
        TKeyCase{"Alt+X: the window's shortcut", Qt::Key_X, Qt::AltModifier, "x", A::kNone},
        TKeyCase{"AltGr (Ctrl+Alt)+Q: its text",
                 Qt::Key_Q,
                 kCtrl | Qt::AltModifier,
                 "@",
                 A::kSendText,
                 {},
                 0,
                 "@"},
        TKeyCase{"Up", Qt::Key_Up, kNo, {}, A::kSendKey, TTermKey::kUp},
        TKeyCase{"Down", Qt::Key_Down, kNo, {}, A::kSendKey, TTermKey::kDown},
        TKeyCase{"Right", Qt::Key_Right, kNo, {}, A::kSendKey, TTermKey::kRight},
        TKeyCase{"Left", Qt::Key_Left, kNo, {}, A::kSendKey, TTermKey::kLeft},
        TKeyCase{"Home", Qt::Key_Home, kNo, {}, A::kSendKey, TTermKey::kHome},
        TKeyCase{
            "Shift+Tab: back-tab", Qt::Key_Backtab, kShift, {}, A::kSendKey, TTermKey::kBackTab},
        TKeyCase{"Enter: CR", Qt::Key_Return, kNo, "\r", A::kSendChar, {}, U'\r'},
        TKeyCase{
            "keypad Enter: CR", Qt::Key_Enter, Qt::KeypadModifier, "\r", A::kSendChar, {}, U'\r'},
        TKeyCase{"Backspace: BS whatever its text",
                 Qt::Key_Backspace,
                 kNo,
                 "\x7f",
                 A::kSendChar,
                 {},
                 U'\x08'},
        TKeyCase{"Tab: HT", Qt::Key_Tab, kNo, "\t", A::kSendChar, {}, U'\t'},
        TKeyCase{"Escape without text: ESC", Qt::Key_Escape, kNo, {}, A::kSendChar, {}, U'\x1b'},
        TKeyCase{"a letter", Qt::Key_A, kNo, "a", A::kSendText, {}, 0, "a"},
        TKeyCase{"a letter beyond ASCII",
                 Qt::Key_Adiaeresis,
                 kShift,
                 QString::fromUtf8("Ä"),
                 A::kSendText,
                 {},
                 0,
                 QString::fromUtf8("Ä")},
        TKeyCase{"F1 has no text: the window's", Qt::Key_F1, kNo, {}, A::kNone},
        TKeyCase{"Shift alone: the window's", Qt::Key_Shift, kShift, {}, A::kNone}));

}  // namespace
}  // namespace vorlix
