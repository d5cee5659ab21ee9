// TTermSelection: what the user has selected in the console view, without
// the widget: where it is anchored and how far it reaches, the word and
// line rules of a double and a triple click, which cells show selected and
// what text it covers. The view turns mouse events into the calls below
// and paints what Mark() marks.
//
// Positions are lines counted from the first line ever received (stable
// while lines scroll into the scrollback and out of it) and columns. A
// drag is anchored at the press and reaches to where the pointer is; it
// selects something once it has left its first cell (a plain click
// selects nothing). A selection covers every cell from its first position
// to its last, both included, in reading order: the lines between them
// whole. A word is a run of characters other than blanks and
// kWordDelimiters; a double click on a blank or a delimiter selects
// nothing.
//
// The text of a selection: the covered characters of each line, without
// the line's trailing blanks, lines joined by "\n"; a line that the next
// one continues (text wrapped from its last column onto the next line)
// goes on into it without a break, its trailing blanks kept, so a long
// line the box wrote is copied as the one line it was. Lines dropped from
// the scrollback since it was made are left out.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "terminal/TTermCell.h"

namespace vorlix {

struct TTermSelectionPos {
  std::int64_t line = 0;
  int col = 0;
  auto operator<=>(const TTermSelectionPos&) const = default;
};

// The lines a selection reads, numbered as above (TTermModelLines.h gives
// the model's).
class TTermLineSource {
 public:
  virtual ~TTermLineSource() = default;
  // The oldest line still kept.
  virtual std::int64_t FirstLine() const = 0;
  virtual int Columns() const = 0;
  // Copies line `line` (FirstLine() or later, up to the screen's last)
  // into `out`, which holds Columns() cells.
  virtual void CopyLine(std::int64_t line, std::span<TTermCell> out) const = 0;
  // Line `line` continues the line before it: text wrapped onto it.
  virtual bool IsContinuation(std::int64_t line) const = 0;
};

class TTermSelection {
 public:
  // Characters that end a word, besides blanks.
  static constexpr const char32_t* kWordDelimiters = U"()[]{}<>'\"`,;|";
  static bool IsWordChar(char32_t c);

  // The left button went down at `at`: what was selected goes, and a drag
  // begins there. True when something was selected before.
  bool Press(TTermSelectionPos at);
  // The pointer moved to `at` during a drag; true when what shows selected
  // changed (false also when no drag is going on).
  bool DragTo(TTermSelectionPos at);
  // The left button went up: the drag ends. True when it selected
  // something (false also when no drag was going on).
  bool Release();
  // Selects the word at `at` and returns true; on a blank or a delimiter
  // leaves the selection as it was and returns false. Ends a drag.
  bool SelectWord(TTermSelectionPos at, const TTermLineSource& lines);
  // Selects the whole of line `line`, `columns` wide. Ends a drag.
  void SelectLine(std::int64_t line, int columns);

  bool Empty() const { return !selected_; }
  // The first and the last selected cell, or nothing.
  std::optional<std::pair<TTermSelectionPos, TTermSelectionPos>> Range() const;
  bool Dragging() const { return dragging_; }

  // Shows the selected cells of `line` in reverse video.
  void Mark(std::int64_t line, std::span<TTermCell> cells) const;
  // The selected text (see above), or "" when nothing is selected.
  std::u32string Text(const TTermLineSource& lines) const;

 private:
  void Select(TTermSelectionPos first, TTermSelectionPos last);

  TTermSelectionPos anchor_;
  TTermSelectionPos extent_;
  bool dragging_ = false;  // the left button is down
  bool selected_ = false;  // a drag has left its first cell, or a word or line is selected
};

}  // namespace vorlix
