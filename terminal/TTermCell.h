// One character cell of the terminal: the character (Unicode) and its look.
// Colours are stored as resolved RGB, so the painter needs no palette.
#pragma once

#include <cstdint>

namespace vorlix {

struct TTermRgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const TTermRgb&) const = default;
};

// Bits of TTermCell::attrs.
enum TTermAttr : std::uint8_t {
  kTermBold = 1,
  kTermUnderline = 2,
  kTermReverse = 4,  // fg and bg swap when painted
  kTermBlink = 8,
};

// How a row is painted (DEC double-width and double-height lines): a
// double-width row shows its first half of the columns at twice the width;
// a double-height row shows the top or bottom half of its characters at
// twice the width and height.
enum class TTermLineSize : std::uint8_t { kNormal, kDoubleWidth, kDoubleTop, kDoubleBottom };

struct TTermCell {
  static constexpr TTermRgb kDefaultForeground{0, 0, 0};        // black text
  static constexpr TTermRgb kDefaultBackground{255, 255, 255};  // on white

  char32_t ch = U' ';
  TTermRgb fg = kDefaultForeground;
  TTermRgb bg = kDefaultBackground;
  std::uint8_t attrs = 0;  // TTermAttr bits

  bool operator==(const TTermCell&) const = default;
};
static_assert(sizeof(TTermCell) == 12, "scrollback memory is budgeted at 12 bytes a cell");

}  // namespace vorlix
