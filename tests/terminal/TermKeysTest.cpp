// The view's key table (TTermKeys): what each key, with its modifiers and
// the text the platform gives it, does in the console view.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <ostream>

#include "terminal/TTermKeys.h"

namespace vorlix {
namespace {

using A = TTermKeyAction;

// Checks TermKeyPress, which turns a key event into an action and the data that goes with it. Each
// case builds a QKeyEvent from a key, modifiers and text, with no widget involved, and compares
// five fields of the returned TTermKeyPress. Fields that an action does not use are compared as
// well, so they must hold their defaults. Many rows repeat a key under other modifiers, to pin
// down which combinations the view handles itself and which are sent.
struct TKeyCase {
  // Shown in messages through PrintTo and not part of the gtest name, so it may hold spaces and
  // punctuation.
  const char* name;
  // Shift+Tab is given as Qt::Key_Backtab, the key Qt reports for it, also with Ctrl held.
  int key;
  Qt::KeyboardModifiers modifiers;
  // The text alone does not decide the result: Ctrl+C and Ctrl+Shift+C both carry \x03, yet one
  // sends it and the other copies, and Backspace carries \x7f but sends \x08.
  QString text;  // what the platform gives the key
  A action;
  // A row that ends before this field gets kUp, whereas one that writes {} gets the enumerator of
  // value zero. Both are compared with press.key for actions that carry no key, so they agree on
  // one default only if kUp is zero.
  TTermKey cursorKey = TTermKey::kUp;  // kSendKey's; the others carry none
  char32_t ch = 0;                     // kSendChar's
  // A null and an empty QString compare equal, so a row may leave this out whichever of the two
  // the press holds.
  QString sent = {};                   // kSendText's
  // The ESC prefix is not part of sent or ch: Alt+X expects x with this flag set. Rows are
  // positional, so a new field belongs after this one, with a default, or the values in existing
  // rows would shift.
  bool alt = false;                    // sent with Alt
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TKeyCase;
// without it a failure would print the struct's raw bytes.
void PrintTo(const TKeyCase& c, std::ostream* os) { *os << c.name; }

class KeysTest : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(KeysTest, DoesWhatTheTableSays) {
  const TKeyCase& c = GetParam();
  // The event is passed directly and not posted to an event loop, so the test needs no running
  // application.
  const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
  const TTermKeyPress press = TermKeyPress(event);
  EXPECT_EQ(press.action, c.action);
  EXPECT_EQ(press.key, c.cursorKey);
  EXPECT_EQ(press.ch, c.ch);
  EXPECT_EQ(press.text, c.sent);
  EXPECT_EQ(press.alt, c.alt);
}

const Qt::KeyboardModifiers kNo = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// Shift+PageUp scrolls but Ctrl+Shift+PageUp is sent as PageUp, so scrolling needs Shift without
// Ctrl. Ctrl with Alt stands for AltGr: Q with the text @ is sent as @ with alt unset, while Alt
// without Ctrl sets it. Alt+F4 gives kNone although F4 alone is sent. Escape has no text in its
// row, so ESC must come from the key code. TKeyCase is spelled out in each row because Values
// deduces its argument types and cannot do so from bare braces. With no name generator, gtest
// numbers these cases.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysTest,
    ::testing::Values(
        TKeyCase{"Shift+PageUp scrolls", Qt::Key_PageUp, kShift, {}, A::kScrollPageUp},
        TKeyCase{"Shift+PageDown scrolls", Qt::Key_PageDown, kShift, {}, A::kScrollPageDown},
        TKeyCase{
            "PageUp alone: to the box", Qt::Key_PageUp, kNo, {}, A::kSendKey, TTermKey::kPageUp},
        TKeyCase{"PageDown alone: to the box",
                 Qt::Key_PageDown,
                 kNo,
                 {},
                 A::kSendKey,
                 TTermKey::kPageDown},
        TKeyCase{"Ctrl+Shift+PageUp: PageUp",
                 Qt::Key_PageUp,
                 kCtrlShift,
                 {},
                 A::kSendKey,
                 TTermKey::kPageUp},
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
        TKeyCase{"Alt+X: ESC x", Qt::Key_X, kAlt, "x", A::kSendText, {}, 0, "x", true},
        TKeyCase{
            "Alt+Shift+X: ESC X", Qt::Key_X, kAlt | kShift, "X", A::kSendText, {}, 0, "X", true},
        TKeyCase{"Alt+.: ESC .", Qt::Key_Period, kAlt, ".", A::kSendText, {}, 0, ".", true},
        TKeyCase{"Alt+Backspace: ESC BS",
                 Qt::Key_Backspace,
                 kAlt,
                 "\x7f",
                 A::kSendChar,
                 {},
                 U'\x08',
                 {},
                 true},
        TKeyCase{"Alt+Up: xterm's Alt form",
                 Qt::Key_Up,
                 kAlt,
                 {},
                 A::kSendKey,
                 TTermKey::kUp,
                 0,
                 {},
                 true},
        TKeyCase{"Alt+Delete: xterm's Alt form",
                 Qt::Key_Delete,
                 kAlt,
                 {},
                 A::kSendKey,
                 TTermKey::kDelete,
                 0,
                 {},
                 true},
        TKeyCase{"Alt+F4: the system's", Qt::Key_F4, kAlt, {}, A::kNone},
        TKeyCase{"Alt+Space: the system's", Qt::Key_Space, kAlt, " ", A::kNone},
        TKeyCase{"Alt alone: the window's", Qt::Key_Alt, kAlt, {}, A::kNone},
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
        TKeyCase{"End", Qt::Key_End, kNo, {}, A::kSendKey, TTermKey::kEnd},
        TKeyCase{"Insert", Qt::Key_Insert, kNo, {}, A::kSendKey, TTermKey::kInsert},
        TKeyCase{"Delete, whatever its text", Qt::Key_Delete, kNo, "\x7f", A::kSendKey,
                 TTermKey::kDelete},
        TKeyCase{"keypad Delete",
                 Qt::Key_Delete,
                 Qt::KeypadModifier,
                 {},
                 A::kSendKey,
                 TTermKey::kDelete},
        TKeyCase{"Shift+Home: Home", Qt::Key_Home, kShift, {}, A::kSendKey, TTermKey::kHome},
        TKeyCase{"Ctrl+End: End", Qt::Key_End, kCtrl, {}, A::kSendKey, TTermKey::kEnd},
        TKeyCase{"F1", Qt::Key_F1, kNo, {}, A::kSendKey, TTermKey::kF1},
        TKeyCase{"F2", Qt::Key_F2, kNo, {}, A::kSendKey, TTermKey::kF2},
        TKeyCase{"F3", Qt::Key_F3, kNo, {}, A::kSendKey, TTermKey::kF3},
        TKeyCase{"F4", Qt::Key_F4, kNo, {}, A::kSendKey, TTermKey::kF4},
        TKeyCase{"F5", Qt::Key_F5, kNo, {}, A::kSendKey, TTermKey::kF5},
        TKeyCase{"F6", Qt::Key_F6, kNo, {}, A::kSendKey, TTermKey::kF6},
        TKeyCase{"F7", Qt::Key_F7, kNo, {}, A::kSendKey, TTermKey::kF7},
        TKeyCase{"F8", Qt::Key_F8, kNo, {}, A::kSendKey, TTermKey::kF8},
        TKeyCase{"F9", Qt::Key_F9, kNo, {}, A::kSendKey, TTermKey::kF9},
        TKeyCase{"F10", Qt::Key_F10, kNo, {}, A::kSendKey, TTermKey::kF10},
        TKeyCase{"F11", Qt::Key_F11, kNo, {}, A::kSendKey, TTermKey::kF11},
        TKeyCase{"F12", Qt::Key_F12, kNo, {}, A::kSendKey, TTermKey::kF12},
        TKeyCase{"Shift+F5: F5", Qt::Key_F5, kShift, {}, A::kSendKey, TTermKey::kF5},
        TKeyCase{"F13: the window's", Qt::Key_F13, kNo, {}, A::kNone},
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
        TKeyCase{"Shift alone: the window's", Qt::Key_Shift, kShift, {}, A::kNone}));

}  // namespace
}  // namespace vorlix
