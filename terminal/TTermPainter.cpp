/*
 * Paints a terminal row in layers: backgrounds and text run by run, then the caret over them.
 * PaintRow sets up clipping and scaling for double-size rows and passes the cells to PaintCells,
 * which cuts them into runs with RunEnd. InMainFont decides both where a run ends and, in
 * DrawChars, whether it goes out as one glyph run or as a single cell by another route, so the two
 * stay in step. The const methods share mutable text, glyph and position buffers and the colour
 * cache, so calls on one painter must not overlap.
 */
#include "terminal/TTermPainter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <algorithm>
#include <cmath>
#include <utility>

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

// Compares the raw attributes, so two cells that would paint in the same colours, one through
// reverse video and one without, still fall into separate runs.
bool SameLook(const TTermCell& a, const TTermCell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.attrs == b.attrs;
}

bool IsBlank(std::span<const TTermCell> run) {
  return std::all_of(run.begin(), run.end(), [](const TTermCell& c) { return c.ch == U' '; });
}

// Code points above U+FFFF take two UTF-16 units: U+1F600 is appended as D83D DE00.
void AppendChar(QString& text, char32_t c) {
  if (QChar::requiresSurrogates(c)) {
    text += QChar(QChar::highSurrogate(c));
    text += QChar(QChar::lowSurrogate(c));
  } else {
    text += QChar(static_cast<char16_t>(c));
  }
}

// Rounded up so that a fractional font height still fits in whole pixels: 15.2 gives 16. The
// minimum of 1 keeps the grid from collapsing.
int CellHeightOf(const QFont& font) {
  return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font).height())));
}

int LineWidthOf(const QFont& font) {
  return std::max(1, static_cast<int>(std::lround(QFontMetricsF(font).lineWidth())));
}

}  // namespace

// glyphs_ is built before the body sets cellHeight_ and lineWidth_, so it gets its sizes from the
// same two helpers that the body calls. Both must keep using them, or drawn lines and text would
// disagree on the cell.
TTermPainter::TTermPainter(const QFont& font)
    : font_(font), glyphs_(font, CellHeightOf(font), LineWidthOf(font)) {
  for (std::size_t index = 0; index < rawFonts_.size(); ++index) {
    QFont variant = font;
    // Bit 0 of the index is bold and bit 1 italic, so index 3 is both. DrawChars builds its index
    // the same way.
    variant.setBold((index & 1) != 0);
    variant.setItalic((index & 2) != 0);
    rawFonts_[index] = QRawFont::fromFont(variant);
  }
  const QFontMetricsF metrics(font);
  cellWidth_ =
      std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(QLatin1Char('M')))));
  cellHeight_ = CellHeightOf(font);
  ascent_ = static_cast<int>(std::lround(metrics.ascent()));
  lineWidth_ = LineWidthOf(font);
  // Aims one pixel below the baseline but keeps the whole line inside the cell: with ascent 14,
  // height 16 and line width 2, the wanted 15 becomes 14.
  underlineTop_ = std::clamp(ascent_ + 1, 0, cellHeight_ - lineWidth_);
}

void TTermPainter::PaintRow(QPainter& painter, QPoint origin, std::span<const TTermCell> cells,
                            int caretColumn, TTermCaret caret, TTermLineSize size) const {
  if (size == TTermLineSize::kNormal) {
    PaintCells(painter, origin, cells, caretColumn, caret);
    return;
  }
  const QRect row(origin, QSize(static_cast<int>(cells.size()) * cellWidth_, cellHeight_));
  painter.save();
  // Intersecting keeps any clip the caller has set, and the row rectangle cuts off the half of a
  // double-height row that belongs to its neighbour.
  painter.setClipRect(row, Qt::IntersectClip);
  // The bottom half starts one cell height higher. With 16-pixel cells the scaled text is 32 tall,
  // so its lower 16 pixels land in this row and the clip hides the rest.
  painter.translate(origin + QPoint(0, size == TTermLineSize::kDoubleBottom ? -cellHeight_ : 0));
  painter.scale(2, size == TTermLineSize::kDoubleWidth ? 1 : 2);
  // The origin is zero because the translation already holds it. Of 80 cells the first 40 are
  // passed, so a caret at column 40 or beyond fails the range check in PaintCells and is not
  // drawn.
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
  // Painted after all runs, since a later run's background would otherwise cover it.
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
  // Refusing code points above U+FFFF means that a run's characters are one UTF-16 unit each,
  // which DrawChars needs to match glyph i to cell i. Characters TTermGlyphs draws are refused
  // even if the font has them.
  return c <= 0xFFFF && !DrawnHere(c) && rawFonts_[0].supportsCharacter(static_cast<uint>(c));
}

QColor TTermPainter::TextColor(TTermRgb fg, TTermRgb bg) const {
  // The default pair returns before the cache is asked, so the commonest text costs no lookup.
  if (fg == TTermCell::kDefaultForeground && bg == TTermCell::kDefaultBackground) {
    return ToColor(fg);
  }
  return ToColor(textColors_.Readable(fg, bg));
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
  // The caller has already filled the row with the default background.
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
  // The block covers the cell already painted, so its character is drawn again with the colours
  // swapped, and made readable against the block's colour rather than the cell's.
  painter.fillRect(rect, ToColor(fg));
  DrawChars(painter, origin, {&cell, 1}, TextColor(bg, fg));
}

// A one-pixel frame drawn as four fills inside `rect`. A pen's stroke is
// centred on the edge: at a fractional scale half of it lands in the
// neighbouring cells and rows, which are not repainted when only the
// caret's row is, and stays there as a stray line.
void TTermPainter::PaintOutline(QPainter& painter, const QRect& rect, QColor color) {
  // QRect's bottom() and right() are the last pixels inside: a cell at y 32 and 16 high has bottom
  // 47, so these fills do not leave it.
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
  // Comes before the blank check so that underlined spaces still show their line.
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
  glyphIndexes_.resize(static_cast<std::size_t>(count));
  // `count` goes in as the room in the array and comes back as the number of glyphs written, which
  // sizes the positions.
  rawFont.glyphIndexesForChars(text_.constData(), count, glyphIndexes_.data(), &count);
  positions_.resize(static_cast<std::size_t>(count));
  // Positions come from the grid, not from the font's advances: with 8-pixel cells the glyphs
  // start at 0, 8, 16.
  for (int i = 0; i < count; ++i) positions_[i] = QPointF(i * cellWidth_, 0);
  QGlyphRun glyphRun;
  glyphRun.setRawFont(rawFont);
  // setRawData does not copy the arrays, so they must stay unchanged until drawGlyphRun returns.
  glyphRun.setRawData(glyphIndexes_.data(), positions_.data(), count);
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
  if (TTermGlyphs::DrawnHere(cell.ch)) {
    glyphs_.Draw(painter, rect, cell.ch, color);
  } else {
    DrawFallback(painter, origin, cell, color);
  }
}

// Takes the bold and italic choice from the cell itself, as rawFonts_ has no entry for fallback
// fonts, and lets drawText find a font that has the character.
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
