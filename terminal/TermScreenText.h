// The console's screen as assistive technology reads it, and the edits
// that turn one reading into the next.
//
// The text: the screen's rows, top to bottom, each without its trailing
// blanks, joined by "\n", down to the caret's row or the last row that
// holds text, whichever is lower (the empty rows below are left out, so
// a line the box ends moves the caret to the start of the next row, just
// past the line's "\n"). The caret's row is kept up to the caret's column,
// so after a prompt such as "dbox2> " the caret stands after the blank, as
// on the screen. Offsets count UTF-16 code units, as Qt's text interface
// does. The scrollback is not part of it: the text is what the screen
// shows, whatever the view is scrolled to.
//
// The edits: ScreenEdits(before, after, scrolledLines) lists the changes
// that make `after` of `before`, in order, each applied to the text the
// previous ones left. When lines scrolled off the top, their removal comes
// first (lines leave at the top as new ones arrive at the bottom, as a
// terminal's reader expects); the rest is one change between the first
// and the last character that differ: an insertion, a removal or a
// replacement. Applying them to `before` always gives `after`, whatever
// `scrolledLines` says; it only chooses the nicer split.
#pragma once

#include <QString>
#include <vector>

namespace vorlix {

class TTermModel;

struct TTermScreenText {
  QString text;
  int caret = 0;               // offset of the caret in `text`
  std::vector<int> rowStarts;  // offset of the first character of each row in the text
};

TTermScreenText ScreenText(const TTermModel& model);

struct TTermTextEdit {
  int position = 0;
  QString removed;   // the text that stood at `position` ("" for an insertion)
  QString inserted;  // the text that stands there now ("" for a removal)
  bool operator==(const TTermTextEdit&) const = default;
};

std::vector<TTermTextEdit> ScreenEdits(const QString& before, const QString& after,
                                       int scrolledLines);

}  // namespace vorlix
