// The console view as assistive technology sees it (screen readers through
// AT-SPI on Linux, UI Automation on Windows; Qt's bridges serve both).
//
// The view is a terminal (QAccessible::Terminal) whose text is the screen
// (see TermScreenText.h): lines, characters, the caret's offset and the
// view's selection. The screen is read from the model when first asked
// after a repaint batch and kept until the next one, so a client's many
// questions about one event cost one reading, and every answer agrees
// with what the events told. Its name and
// description are the view's accessible name and description (the window
// sets them); a label whose buddy the view is, anywhere in the window,
// labels it (Qt looks only among siblings, and the view sits in a panel).
//
// What the box writes is told as it shows: ScreenShown, called once per
// repaint batch of the view, raises the text edits since the last time
// (text inserted, removed or replaced) and the caret's move. A word the
// box is still writing is held back: while the caret stands right after a
// word at the end of its row, nothing is told until a later batch leaves
// it after a blank or on another row, or for at most kSettleMs, so a
// screen reader speaks whole words (and a reader such as Orca speaks a
// terminal's insertions that end at the caret, as these do). It does
// nothing unless an accessibility client is active (QAccessible::isActive),
// so a view nobody reads pays nothing; what changed while none was active
// is told as one change with the next batch a client sees. The text is
// read-only to assistive technology: it can read and follow it, not select
// or move the caret.
#pragma once

#include <QAccessibleWidget>
#include <QString>
#include <QTimer>
#include <optional>

#include "terminal/TermScreenText.h"

namespace vorlix {

class TComTerminal;

// Makes Qt use TComTerminalAccessible for every TComTerminal; once per
// process, before the first view is read (the view's constructor calls it).
void InstallTerminalAccessibility();

// The screen of `view` was repainted; `scrolledLines` moved off its top
// since the last call. Drops the interface's reading of the screen and
// raises the text and caret events (see above).
void ScreenShown(TComTerminal* view, int scrolledLines);

class TComTerminalAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // Longest a word at the caret is held back (five repaints).
  static constexpr int kSettleMs = 100;

  explicit TComTerminalAccessible(TComTerminal* view);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(QAccessible::Text type) const override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // The screen changed: the next question reads it anew (ScreenShown).
  void ScreenChanged();
  // Raises the events for what changed since the last time told, unless
  // a word at the caret is held back (ScreenShown).
  void Follow(int scrolledLines);

 private:
  TComTerminal* View() const;
  const TTermScreenText& Screen() const;
  void Tell(const TTermScreenText& now);

  mutable std::optional<TTermScreenText> screen_;  // the screen as last read
  QString told_;                                   // the text as the last events left it
  int toldCaret_ = 0;
  int heldScroll_ = 0;  // lines scrolled off since then
  QTimer settle_;       // runs while a word is held back
};

}  // namespace vorlix
