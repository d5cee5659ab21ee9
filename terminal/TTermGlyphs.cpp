#include "terminal/TTermGlyphs.h"

#include <algorithm>

namespace vorlix {

namespace {

// Line segments of a box-drawing character, from the cell's centre.
enum TSegment : unsigned { kLeft = 1, kRight = 2, kUp = 4, kDown = 8 };

unsigned BoxSegments(char32_t c) {
  switch (c) {
    case U'\u2500':
      return kLeft | kRight;  // ─
    case U'\u2502':
      return kUp | kDown;  // │
    case U'\u250C':
      return kRight | kDown;  // ┌
    case U'\u2510':
      return kLeft | kDown;  // ┐
    case U'\u2514':
      return kUp | kRight;  // └
    case U'\u2518':
      return kUp | kLeft;  // ┘
    case U'\u251C':
      return kUp | kDown | kRight;  // ├
    case U'\u2524':
      return kUp | kDown | kLeft;  // ┤
    case U'\u252C':
      return kLeft | kRight | kDown;  // ┬
    case U'\u2534':
      return kLeft | kRight | kUp;  // ┴
    case U'\u253C':
      return kLeft | kRight | kUp | kDown;  // ┼
    default:
      return 0;
  }
}

// Scan line (1 top .. 9 bottom, 5 being ─'s) of ⎺⎻⎼⎽; 0 for others.
int ScanLine(char32_t c) {
  switch (c) {
    case U'\u23BA':
      return 1;
    case U'\u23BB':
      return 3;
    case U'\u23BC':
      return 7;
    case U'\u23BD':
      return 9;
    default:
      return 0;
  }
}

// The two letters a VT100 shows for a control picture; nullptr for others.
const char* ControlLetters(char32_t c) {
  switch (c) {
    case U'\u2409':
      return "HT";
    case U'\u240C':
      return "FF";
    case U'\u240D':
      return "CR";
    case U'\u240A':
      return "LF";
    case U'\u2424':
      return "NL";
    case U'\u240B':
      return "VT";
    default:
      return nullptr;
  }
}

}  // namespace

TTermGlyphs::TTermGlyphs(const QFont& font, int cellHeight, int lineWidth)
    : smallFont_(font), lineWidth_(lineWidth) {
  smallFont_.setPixelSize(std::max(4, cellHeight / 2));
}

bool TTermGlyphs::DrawnHere(char32_t c) {
  return BoxSegments(c) != 0 || ScanLine(c) != 0 || ControlLetters(c) != nullptr;
}

void TTermGlyphs::Draw(QPainter& painter, const QRect& cell, char32_t c, QColor color) const {
  if (const char* letters = ControlLetters(c)) {
    DrawControlPicture(painter, cell, letters, color);
  } else {
    DrawLine(painter, cell, c, color);
  }
}

// Fills on whole logical pixels that reach the cell's edges, so a line
// continues seamlessly into the next cell at any scale.
void TTermGlyphs::DrawLine(QPainter& painter, const QRect& cell, char32_t c, QColor color) const {
  const int x = cell.left();
  const int y = cell.top();
  const int w = cell.width();
  const int h = cell.height();
  if (const int scan = ScanLine(c)) {
    const int top = y + (scan - 1) * (h - lineWidth_) / 8;
    painter.fillRect(QRect(x, top, w, lineWidth_), color);
    return;
  }
  const unsigned segments = BoxSegments(c);
  const int cx = x + (w - lineWidth_) / 2;
  const int cy = y + (h - lineWidth_) / 2;
  if (segments & kLeft) painter.fillRect(QRect(x, cy, cx - x + lineWidth_, lineWidth_), color);
  if (segments & kRight) painter.fillRect(QRect(cx, cy, x + w - cx, lineWidth_), color);
  if (segments & kUp) painter.fillRect(QRect(cx, y, lineWidth_, cy - y + lineWidth_), color);
  if (segments & kDown) painter.fillRect(QRect(cx, cy, lineWidth_, y + h - cy), color);
}

// The first letter in the cell's upper left, the second in its lower right.
void TTermGlyphs::DrawControlPicture(QPainter& painter, const QRect& cell, const char* letters,
                                     QColor color) const {
  const QRect upperLeft(cell.left(), cell.top(), cell.width() / 2 + 1, cell.height() / 2);
  const QRect lowerRight(cell.left() + cell.width() / 2, cell.top() + cell.height() / 2,
                         cell.width() - cell.width() / 2, cell.height() - cell.height() / 2);
  painter.setFont(smallFont_);
  painter.setPen(color);
  painter.drawText(upperLeft, Qt::AlignCenter, QString(QLatin1Char(letters[0])));
  painter.drawText(lowerRight, Qt::AlignCenter, QString(QLatin1Char(letters[1])));
}

}  // namespace vorlix
