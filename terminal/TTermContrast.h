// Readable colour pairs: the box may ask for any foreground on any
// background, and the palette's colours (chosen to read on white) do not
// all read on each other. ReadableForeground keeps the background and the
// foreground's hue and saturation, and moves only the foreground's
// lightness (HSL) until the pair reaches kMinTextContrast (WCAG 2 contrast
// ratio of relative luminances), as little as it takes. Pairs that already
// reach it, black on white for one, stay exactly as they are.
//
// Text as drawn: an antialiased glyph seldom covers a pixel fully, so its
// strokes show a blend of the two colours, not the text colour itself.
// Given the coverage the font's strokes reach (0 < coverage <= 1; see
// TTermGlyphCoverage.h), the bound is judged on that blend (Blend), so the
// strokes as drawn reach it; at coverage 1 that is the pair itself.
//
// Which way: away from the background first (a foreground lighter than the
// background gets lighter); if even white or black that way cannot reach
// the bound, the other way. At full coverage that always can (every colour
// has at least 4.58:1 against black or against white); below it, for some
// mid-tone backgrounds neither can, and the answer is black or white,
// whichever blend comes nearer the bound.
#pragma once

#include "terminal/TTermCell.h"

namespace vorlix {

inline constexpr double kMinTextContrast = 4.5;

// WCAG 2 relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21).
double RelativeLuminance(TTermRgb rgb);
double ContrastRatio(TTermRgb a, TTermRgb b);

// What a pixel shows where a glyph in `fg` covers `coverage` of it on
// `bg`: each 8-bit channel blended linearly and rounded, as the raster
// engine blends antialiased text.
TTermRgb Blend(TTermRgb fg, TTermRgb bg, double coverage);

// `fg`, with its lightness moved as little as needed for its blend at
// `coverage` to reach kMinTextContrast against `bg` (see above for a
// bound no colour reaches).
TTermRgb ReadableForeground(TTermRgb fg, TTermRgb bg, double coverage = 1.0);

}  // namespace vorlix
