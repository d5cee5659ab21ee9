// TTermGlyphs: the characters the painter draws itself instead of taking
// them from a font, so that lines join across cells at every scale and the
// pictures the usual fonts lack still show:
//  - the box-drawing lines of the DEC special graphics set (─│┌┐└┘├┤┬┴┼),
//    as fills from the cell's centre to its edges;
//  - its scan lines ⎺⎻⎼⎽, as a fill across the cell at their height (1, 3,
//    7 and 9 of nine, ─ being the fifth);
//  - its control pictures ␉␌␍␊␤␋, as two small letters ("HT", "FF", "CR",
//    "LF", "NL", "VT"), the first in the cell's upper left and the second
//    in its lower right, as a VT100 shows them.
// Every fill lies on whole logical pixels inside the cell, so a line
// continues seamlessly into the next cell and nothing reaches into a
// neighbouring row.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>

namespace vorlix {

class TTermGlyphs {
 public:
  // `font` is the terminal's; `cellHeight` sizes the control pictures'
  // letters, `lineWidth` the lines.
  TTermGlyphs(const QFont& font, int cellHeight, int lineWidth);

  // True for the characters listed above.
  static bool DrawnHere(char32_t c);
  // Draws `c` (DrawnHere) into `cell` in `color`.
  void Draw(QPainter& painter, const QRect& cell, char32_t c, QColor color) const;

 private:
  void DrawLine(QPainter& painter, const QRect& cell, char32_t c, QColor color) const;
  void DrawControlPicture(QPainter& painter, const QRect& cell, const char* letters,
                          QColor color) const;

  QFont smallFont_;  // the control pictures' letters
  int lineWidth_;
};

}  // namespace vorlix
