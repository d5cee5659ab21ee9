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
#pragma once

#include <QFont>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <array>
#include <span>
#include <vector>

#include "terminal/TTermCell.h"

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
  // any, sits at column `caretColumn`.
  void PaintRow(QPainter& painter, QPoint origin, std::span<const TTermCell> cells, int caretColumn,
                TTermCaret caret) const;

 private:
  bool InMainFont(char32_t c) const;
  std::size_t RunEnd(std::span<const TTermCell> cells, std::size_t begin) const;
  void PaintRun(QPainter& painter, QPoint origin, std::span<const TTermCell> run) const;
  void PaintCaret(QPainter& painter, QPoint origin, const TTermCell& cell, TTermCaret caret) const;
  static void PaintOutline(QPainter& painter, const QRect& rect, QColor color);
  void DrawChars(QPainter& painter, QPoint origin, std::span<const TTermCell> run,
                 QColor color) const;
  void DrawFallback(QPainter& painter, QPoint origin, const TTermCell& cell, QColor color) const;

  QFont font_;
  std::array<QRawFont, 2> rawFonts_;  // regular, bold
  int cellWidth_ = 1;
  int cellHeight_ = 1;
  int ascent_ = 0;
  // Reused for each run.
  mutable QString text_;
  mutable std::vector<quint32> glyphs_;
  mutable std::vector<QPointF> positions_;
};

}  // namespace vorlix
