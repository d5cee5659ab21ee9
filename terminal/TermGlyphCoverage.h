// How fully a font's strokes cover a pixel as the raster engine draws
// them, so that the painter can choose text colours whose strokes, not
// only whose nominal colour, reach the contrast it promises
// (TTermContrast.h).
//
// How it is measured: the letters and digits of each face are drawn black
// on white, on the painter's grid, at the font's size and the screens'
// device pixel ratio; a glyph's coverage is that of its darkest pixel (of a
// pixel's channels the least covered, so subpixel rendering counts at its
// weakest). A face's coverage is the one at least half its glyphs reach
// (their median): a thin font, whose antialiased stems straddle two pixels,
// stays below 1, while a few round or diagonal glyphs of any font fall
// further short and do not decide it. The font's coverage is the lowest of
// its faces'. Some milliseconds, once per painter.
#pragma once

#include <QRawFont>
#include <QSize>
#include <span>

namespace vorlix {

// The coverage (0 < c <= 1) of `faces` drawn in cells of `cell` with the
// baseline `ascent` below the cell's top, at `devicePixelRatio`; 1 when no
// face draws any of the glyphs.
double GlyphCoverage(std::span<const QRawFont> faces, QSize cell, int ascent,
                     double devicePixelRatio);

}  // namespace vorlix
