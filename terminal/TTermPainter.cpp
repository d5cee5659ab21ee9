#include "terminal/TTermPainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <algorithm>
#include <cmath>
#include <utility>

#include "terminal/TTermContrast.h"

namespace vorlix {

namespace {

QColor ToColor(TTermRgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

TTermRgb ToRgb(QColor color) {
  return {static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
          static_cast<std::uint8_t>(color.blue())};
}

// Foreground and background as painted: reverse video swaps them.
std::pair<TTermRgb, TTermRgb> PaintedColors(const TTermCell& cell) {
  if (cell.attrs & kTermReverse) return {cell.bg, cell.fg};
  return {cell.fg, cell.bg};
}

bool SameLook(const TTermCell& a, const TTermCell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.attrs == b.attrs;
}

bool IsBlank(std::span<const TTermCell> run) {
  return std::all_of(run.begin(), run.end(), [](const TTermCell& c) { return c.ch == U' '; });
}

void AppendChar(QString& text, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    text += QChar(QChar::highSurrogate(c));
    text += QChar(QChar::lowSurrogate(c));
  } else {
    text += QChar(static_cast<char16_t>(c));
  }
}

std::uint64_t PairKey(TTermRgb fg, TTermRgb bg) {
  auto packed = [](TTermRgb c) { return std::uint64_t{c.r} << 16 | std::uint64_t{c.g} << 8 | c.b; };
  return packed(fg) << 24 | packed(bg);
}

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

TTermPainter::TTermPainter(const QFont& font) : font_(font), smallFont_(font) {
  for (std::size_t index = 0; index < rawFonts_.size(); ++index) {
    QFont variant = font;
    variant.setBold((index & 1) != 0);
    variant.setItalic((index & 2) != 0);
    rawFonts_[index] = QRawFont::fromFont(variant);
  }
  const QFontMetricsF metrics(font);
  cellWidth_ =
      std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(QLatin1Char('M')))));
  cellHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
  ascent_ = static_cast<int>(std::lround(metrics.ascent()));
  lineWidth_ = std::max(1, static_cast<int>(std::lround(metrics.lineWidth())));
  underlineTop_ = std::clamp(ascent_ + 1, 0, cellHeight_ - lineWidth_);
  smallFont_.setPixelSize(std::max(4, cellHeight_ / 2));
}

bool TTermPainter::DrawnHere(char32_t c) {
  return BoxSegments(c) != 0 || ScanLine(c) != 0 || ControlLetters(c) != nullptr;
}

void TTermPainter::PaintRow(QPainter& painter, QPoint origin, std::span<const TTermCell> cells,
                            int caretColumn, TTermCaret caret, TTermLineSize size) const {
  if (size == TTermLineSize::kNormal) {
    PaintCells(painter, origin, cells, caretColumn, caret);
    return;
  }
  const QRect row(origin, QSize(static_cast<int>(cells.size()) * cellWidth_, cellHeight_));
  painter.save();
  painter.setClipRect(row, Qt::IntersectClip);
  painter.translate(origin + QPoint(0, size == TTermLineSize::kDoubleBottom ? -cellHeight_ : 0));
  painter.scale(2, size == TTermLineSize::kDoubleWidth ? 1 : 2);
  PaintCells(painter, QPoint(0, 0), cells.first(cells.size() / 2), caretColumn, caret);
  painter.restore();
}

void TTermPainter::PaintCells(QPainter& painter, QPoint origin, std::span<const TTermCell> cells,
                              int caretColumn, TTermCaret caret) const {
  for (std::size_t begin = 0; begin < cells.size();) {
    const std::size_t end = RunEnd(cells, begin);
    PaintRun(painter, origin + QPoint(static_cast<int>(begin) * cellWidth_, 0),
             cells.subspan(begin, end - begin));
    begin = end;
  }
  if (caret != TTermCaret::kNone && caretColumn >= 0 &&
      caretColumn < static_cast<int>(cells.size())) {
    PaintCaret(painter, origin + QPoint(caretColumn * cellWidth_, 0), cells[caretColumn], caret);
  }
}

std::pair<TTermRgb, TTermRgb> TTermPainter::CellColors(const TTermCell& cell) const {
  const auto [fg, bg] = PaintedColors(cell);
  return {ToRgb(TextColor(fg, bg)), bg};
}

bool TTermPainter::InMainFont(char32_t c) const {
  if (c < 0x80) return true;
  return c <= 0xFFFF && !DrawnHere(c) && rawFonts_[0].supportsCharacter(static_cast<uint>(c));
}

QColor TTermPainter::TextColor(TTermRgb fg, TTermRgb bg) const {
  if (fg == TTermCell::kDefaultForeground && bg == TTermCell::kDefaultBackground) {
    return ToColor(fg);
  }
  const auto [at, added] = textColors_.try_emplace(PairKey(fg, bg));
  if (added) at->second = ReadableForeground(fg, bg);
  return ToColor(at->second);
}

// A run is cells of one look that the main font can draw, or a single cell
// that needs a fallback font.
std::size_t TTermPainter::RunEnd(std::span<const TTermCell> cells, std::size_t begin) const {
  if (!InMainFont(cells[begin].ch)) return begin + 1;
  std::size_t end = begin + 1;
  while (end < cells.size() && SameLook(cells[begin], cells[end]) && InMainFont(cells[end].ch)) {
    ++end;
  }
  return end;
}

void TTermPainter::PaintRun(QPainter& painter, QPoint origin,
                            std::span<const TTermCell> run) const {
  const auto [text, bg] = CellColors(run.front());
  if (bg != TTermCell::kDefaultBackground) {
    painter.fillRect(QRect(origin, QSize(static_cast<int>(run.size()) * cellWidth_, cellHeight_)),
                     ToColor(bg));
  }
  DrawChars(painter, origin, run, ToColor(text));
}

void TTermPainter::PaintCaret(QPainter& painter, QPoint origin, const TTermCell& cell,
                              TTermCaret caret) const {
  const auto [fg, bg] = PaintedColors(cell);
  const QRect rect(origin, QSize(cellWidth_, cellHeight_));
  if (caret == TTermCaret::kOutline) {
    PaintOutline(painter, rect, ToColor(fg));
    return;
  }
  painter.fillRect(rect, ToColor(fg));
  DrawChars(painter, origin, {&cell, 1}, TextColor(bg, fg));
}

// A one-pixel frame drawn as four fills inside `rect`. A pen's stroke is
// centred on the edge: at a fractional scale half of it lands in the
// neighbouring cells and rows, which are not repainted when only the
// caret's row is, and stays there as a stray line.
void TTermPainter::PaintOutline(QPainter& painter, const QRect& rect, QColor color) {
  painter.fillRect(QRect(rect.topLeft(), QSize(rect.width(), 1)), color);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

// Draws the characters of a run (all of one look) in `color`, and its
// underline.
void TTermPainter::DrawChars(QPainter& painter, QPoint origin, std::span<const TTermCell> run,
                             QColor color) const {
  const TTermCell& look = run.front();
  if (look.attrs & kTermUnderline) {
    DrawUnderline(painter, origin, static_cast<int>(run.size()), color);
  }
  if (IsBlank(run)) return;
  if (!InMainFont(look.ch)) {
    DrawSingle(painter, origin, look, color);
    return;
  }
  text_.clear();
  for (const TTermCell& cell : run) AppendChar(text_, cell.ch);
  const std::size_t variant =
      ((look.attrs & kTermBold) ? 1u : 0u) | ((look.attrs & kTermBlink) ? 2u : 0u);
  const QRawFont& rawFont = rawFonts_[variant];
  int count = static_cast<int>(text_.size());
  glyphs_.resize(static_cast<std::size_t>(count));
  rawFont.glyphIndexesForChars(text_.constData(), count, glyphs_.data(), &count);
  positions_.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) positions_[i] = QPointF(i * cellWidth_, 0);
  QGlyphRun glyphRun;
  glyphRun.setRawFont(rawFont);
  glyphRun.setRawData(glyphs_.data(), positions_.data(), count);
  painter.setPen(color);
  painter.drawGlyphRun(origin + QPoint(0, ascent_), glyphRun);
}

void TTermPainter::DrawUnderline(QPainter& painter, QPoint origin, int cells, QColor color) const {
  painter.fillRect(QRect(origin.x(), origin.y() + underlineTop_, cells * cellWidth_, lineWidth_),
                   color);
}

// One cell that the main font does not draw.
void TTermPainter::DrawSingle(QPainter& painter, QPoint origin, const TTermCell& cell,
                              QColor color) const {
  const QRect rect(origin, QSize(cellWidth_, cellHeight_));
  if (BoxSegments(cell.ch) != 0 || ScanLine(cell.ch) != 0) {
    DrawLineGlyph(painter, rect, cell.ch, color);
  } else if (ControlLetters(cell.ch) != nullptr) {
    DrawControlPicture(painter, rect, cell.ch, color);
  } else {
    DrawFallback(painter, origin, cell, color);
  }
}

// Fills on whole logical pixels that reach the cell's edges, so a line
// continues seamlessly into the next cell at any scale.
void TTermPainter::DrawLineGlyph(QPainter& painter, const QRect& cell, char32_t c,
                                 QColor color) const {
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
void TTermPainter::DrawControlPicture(QPainter& painter, const QRect& cell, char32_t c,
                                      QColor color) const {
  const char* letters = ControlLetters(c);
  const QRect upperLeft(cell.left(), cell.top(), cell.width() / 2 + 1, cell.height() / 2);
  const QRect lowerRight(cell.left() + cell.width() / 2, cell.top() + cell.height() / 2,
                         cell.width() - cell.width() / 2, cell.height() - cell.height() / 2);
  painter.setFont(smallFont_);
  painter.setPen(color);
  painter.drawText(upperLeft, Qt::AlignCenter, QString(QLatin1Char(letters[0])));
  painter.drawText(lowerRight, Qt::AlignCenter, QString(QLatin1Char(letters[1])));
}

void TTermPainter::DrawFallback(QPainter& painter, QPoint origin, const TTermCell& cell,
                                QColor color) const {
  QFont font = font_;
  font.setBold((cell.attrs & kTermBold) != 0);
  font.setItalic((cell.attrs & kTermBlink) != 0);
  text_.clear();
  AppendChar(text_, cell.ch);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(origin + QPoint(0, ascent_), text_);
}

}  // namespace vorlix
