// The terminal's 16 ANSI colours, chosen for its white background: every
// colour, the "white" ones included, keeps at least 3:1 contrast against
// white (WCAG 2 relative luminance), so text the box prints in yellow or
// cyan stays readable. Default text stays black on white. On coloured
// backgrounds the painter moves each cell's text colour further, as far as
// it takes to read (ReadableForeground, TTermContrast.h).
#pragma once

#include <array>

#include "terminal/TTermCell.h"

namespace vorlix {

// Indexed as SGR 30-37 (0-7) and 90-97 (8-15) address them.
inline constexpr std::array<TTermRgb, 16> kTermPalette{{
    {0x00, 0x00, 0x00},  // black
    {0xB4, 0x00, 0x00},  // red
    {0x00, 0x78, 0x00},  // green
    {0x8A, 0x6A, 0x00},  // yellow: a dark amber
    {0x00, 0x00, 0xC8},  // blue
    {0xA0, 0x00, 0xA0},  // magenta
    {0x00, 0x7C, 0x8C},  // cyan
    {0x76, 0x76, 0x76},  // white: a grey that reads on white
    {0x50, 0x50, 0x50},  // bright black
    {0xE0, 0x00, 0x00},  // bright red
    {0x00, 0x8A, 0x00},  // bright green
    {0x9C, 0x7C, 0x00},  // bright yellow
    {0x28, 0x50, 0xFF},  // bright blue
    {0xC8, 0x00, 0xC8},  // bright magenta
    {0x00, 0x8C, 0xA0},  // bright cyan
    {0x8C, 0x8C, 0x8C},  // bright white
}};

}  // namespace vorlix
