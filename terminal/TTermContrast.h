// Readable colour pairs: the box may ask for any foreground on any
// background, and the palette's colours (chosen to read on white) do not
// all read on each other. ReadableForeground keeps the background and the
// foreground's hue and saturation, and moves only the foreground's
// lightness (HSL) until the pair reaches kMinTextContrast (WCAG 2 contrast
// ratio of relative luminances), as little as it takes. Pairs that already
// reach it, black on white for one, stay exactly as they are.
//
// Which way: away from the background first (a foreground lighter than the
// background gets lighter); if even white or black that way cannot reach
// the bound, the other way, which always can (every colour has at least
// 4.58:1 against black or against white).
#pragma once

#include "terminal/TTermCell.h"

namespace vorlix {

inline constexpr double kMinTextContrast = 4.5;

// WCAG 2 relative luminance (0 black .. 1 white) and contrast ratio (1 .. 21).
double RelativeLuminance(TTermRgb rgb);
double ContrastRatio(TTermRgb a, TTermRgb b);

// `fg`, with its lightness moved as little as needed to reach
// kMinTextContrast against `bg`.
TTermRgb ReadableForeground(TTermRgb fg, TTermRgb bg);

}  // namespace vorlix
