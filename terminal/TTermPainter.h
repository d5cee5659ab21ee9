// TTermPainter: draws rows of terminal cells on a fixed character grid.
//
// How it works: a row is cut into runs of cells that look alike; each run
// gets one background fill (only when it is not the white default) and one
// glyph run: the glyphs of the main font are placed on the grid directly,
// with no text shaping, which keeps a full repaint cheap. The cell size
// comes from the font's integer advance and line height. A character the
// main font lacks (U+FFFD, for one) is drawn on its own at its cell, in
// whatever font the platform falls back to, so it cannot shift the cells
// after it. Everything a row paints stays inside the row's cells, also at
// fractional scale factors, so repainting one row never leaves part of a
// caret in another.
//
// Text colour: each run's foreground is made readable on its background
// (ReadableForeground, TTermContrast.h) before it is drawn, so any colour
// the box asks for on any background keeps 4.5:1; black on white stays.
// The answers are kept in a cache of fixed size (TTermColorCache.h).
// Underline is a fill along the cells' bottom, below the baseline; blink is
// shown steadily, in italics.
//
// The box-drawing lines, scan lines and control pictures of the DEC
// special graphics set are drawn by TTermGlyphs (TTermGlyphs.h), not from
// a font, each in a cell of its own.
//
// Double-width rows paint their first half of the cells at twice the
// width; double-height rows the top or bottom half of those cells at twice
// the width and height, clipped to the row.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "terminal/TTermCell.h"
#include "terminal/TTermColorCache.h"
#include "terminal/TTermGlyphs.h"

namespace vorlix {

enum class TTermCaret {
  kNone,
  kBlock,    // filled cell, character in the background colour
  kOutline,  // frame around the cell (the view has no keyboard focus)
};

class TTermPainter {
 public:
  explicit TTermPainter(const QFont& font);

  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }

  // Draws `cells` as one row whose top-left corner is at `origin`. The
  // caller has filled the area with the default background. The caret, if
  // any, sits at column `caretColumn`; `size` is the row's line size
  // (double rows show the first half of `cells`).
  void PaintRow(QPainter& painter, QPoint origin, std::span<const TTermCell> cells, int caretColumn,
                TTermCaret caret, TTermLineSize size = TTermLineSize::kNormal) const;

  // Characters drawn by the painter itself (see above).
  static bool DrawnHere(char32_t c) { return TTermGlyphs::DrawnHere(c); }
  // Colour pairs whose readable foreground is cached now (at most
  // TTermColorCache::kSlots).
  std::size_t CachedColorPairs() const { return textColors_.Size(); }

  // The colours `cell`'s text and background are painted in, as {text,
  // background}: reverse video applied, the text made readable on the
  // background (ReadableForeground), black on white unchanged. The text's
  // glyphs, underline and drawn lines all take this one colour.
  std::pair<TTermRgb, TTermRgb> CellColors(const TTermCell& cell) const;

 private:
  void PaintCells(QPainter& painter, QPoint origin, std::span<const TTermCell> cells,
                  int caretColumn, TTermCaret caret) const;
  bool InMainFont(char32_t c) const;
  QColor TextColor(TTermRgb fg, TTermRgb bg) const;
  std::size_t RunEnd(std::span<const TTermCell> cells, std::size_t begin) const;
  void PaintRun(QPainter& painter, QPoint origin, std::span<const TTermCell> run) const;
  void PaintCaret(QPainter& painter, QPoint origin, const TTermCell& cell, TTermCaret caret) const;
  static void PaintOutline(QPainter& painter, const QRect& rect, QColor color);
  void DrawChars(QPainter& painter, QPoint origin, std::span<const TTermCell> run,
                 QColor color) const;
  void DrawSingle(QPainter& painter, QPoint origin, const TTermCell& cell, QColor color) const;
  void DrawFallback(QPainter& painter, QPoint origin, const TTermCell& cell, QColor color) const;
  void DrawUnderline(QPainter& painter, QPoint origin, int cells, QColor color) const;

  QFont font_;
  std::array<QRawFont, 4> rawFonts_;  // regular, bold, italic, bold italic
  int cellWidth_ = 1;
  int cellHeight_ = 1;
  int ascent_ = 0;
  int underlineTop_ = 0;  // from the cell's top
  int lineWidth_ = 1;     // of underline and drawn lines
  TTermGlyphs glyphs_;
  // Readable foregrounds already worked out.
  mutable TTermColorCache textColors_;
  // Reused for each run.
  mutable QString text_;
  mutable std::vector<quint32> glyphIndexes_;
  mutable std::vector<QPointF> positions_;
};

}  // namespace vorlix
