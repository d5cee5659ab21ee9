/*
 * Judges contrast on the relative luminance of linearised channels but adjusts colours in HSL.
 * ReadableForeground tests the blended pair first, then converts the foreground once and has
 * MoveLightness bisect towards white or black. Every trial goes back to 8-bit RGB before it is
 * blended and measured, so rounding is part of the verdict. Nothing is kept between calls.
 */
#include "terminal/TTermContrast.h"

#include <algorithm>
#include <cmath>

namespace vorlix {

namespace {

struct THsl {
  double h = 0;  // 0 .. 6 (sextants)
  double s = 0;
  double l = 0;
};

// Undoes the sRGB curve, because the luminance weights apply to linear light: 128 gives about
// 0.216, not 0.5.
double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

THsl ToHsl(TTermRgb rgb) {
  const double r = rgb.r / 255.0;
  const double g = rgb.g / 255.0;
  const double b = rgb.b / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  THsl hsl;
  hsl.l = (high + low) / 2;
  const double chroma = high - low;
  // Greys stop here with hue and saturation 0; for black and white the division below would be 0 /
  // 0.
  if (chroma <= 0) return hsl;
  hsl.s = chroma / (1 - std::abs(2 * hsl.l - 1));
  if (high == r) {
    // Adding 6 keeps the hue from going negative, which ToRgb could not use as an index: (255, 0,
    // 255) gives -1 + 6 = 5.
    hsl.h = std::fmod((g - b) / chroma + 6, 6);
  } else if (high == g) {
    hsl.h = (b - r) / chroma + 2;
  } else {
    hsl.h = (r - g) / chroma + 4;
  }
  return hsl;
}

TTermRgb ToRgb(const THsl& hsl) {
  const double chroma = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
  const double x = chroma * (1 - std::abs(std::fmod(hsl.h, 2) - 1));
  const double m = hsl.l - chroma / 2;
  double rgb[3] = {0, 0, 0};
  const int sextant = std::min(5, static_cast<int>(hsl.h));
  // Per sextant: the channels that get the chroma, x and 0.
  static constexpr int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0},
                                       {2, 1, 0}, {2, 0, 1}, {0, 2, 1}};
  rgb[kOrder[sextant][0]] = chroma;
  rgb[kOrder[sextant][1]] = x;
  auto channel = [&](double c) {
    return static_cast<std::uint8_t>(std::clamp(std::lround((c + m) * 255), 0L, 255L));
  };
  return {channel(rgb[0]), channel(rgb[1]), channel(rgb[2])};
}

// The contrast of `fg`'s strokes as drawn on `bg`.
double DrawnContrast(TTermRgb fg, TTermRgb bg, double coverage) {
  return ContrastRatio(Blend(fg, bg, coverage), bg);
}

// Moves the lightness towards `to` (0 or 1) by the least amount that
// reaches the bound into `out`; false when even `to` does not reach it.
bool MoveLightness(THsl hsl, double to, TTermRgb bg, double coverage, TTermRgb& out) {
  THsl end = hsl;
  end.l = to;
  // Establishes what the bisection relies on, that `far` reaches the bound; on failure `out` stays
  // untouched.
  if (DrawnContrast(ToRgb(end), bg, coverage) < kMinTextContrast) return false;
  double near = hsl.l;  // does not reach the bound
  double far = to;      // reaches it
  // 24 halvings narrow the gap far below one 8-bit step. `far` only ever takes values that passed,
  // hence its use afterwards.
  for (int step = 0; step < 24; ++step) {
    THsl mid = hsl;
    mid.l = (near + far) / 2;
    (DrawnContrast(ToRgb(mid), bg, coverage) >= kMinTextContrast ? far : near) = mid.l;
  }
  hsl.l = far;
  out = ToRgb(hsl);
  return true;
}

}  // namespace

double RelativeLuminance(TTermRgb rgb) {
  return 0.2126 * Linear(rgb.r) + 0.7152 * Linear(rgb.g) + 0.0722 * Linear(rgb.b);
}

double ContrastRatio(TTermRgb a, TTermRgb b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TTermRgb Blend(TTermRgb fg, TTermRgb bg, double coverage) {
  auto channel = [coverage](std::uint8_t f, std::uint8_t b) {
    // The difference is an int, so a foreground darker than the background works: 0 on 255 at 0.5
    // gives 127.5, rounded to 128.
    return static_cast<std::uint8_t>(std::clamp(std::lround(b + coverage * (f - b)), 0L, 255L));
  };
  return {channel(fg.r, bg.r), channel(fg.g, bg.g), channel(fg.b, bg.b)};
}

TTermRgb ReadableForeground(TTermRgb fg, TTermRgb bg, double coverage) {
  if (DrawnContrast(fg, bg, coverage) >= kMinTextContrast) return fg;
  const THsl hsl = ToHsl(fg);
  // Equal luminances try white first: grey 128 on itself reaches only about 3.95 there at full
  // coverage, so the second call darkens it instead.
  const bool lighterFirst = RelativeLuminance(fg) >= RelativeLuminance(bg);
  TTermRgb out = fg;
  if (MoveLightness(hsl, lighterFirst ? 1.0 : 0.0, bg, coverage, out)) return out;
  if (MoveLightness(hsl, lighterFirst ? 0.0 : 1.0, bg, coverage, out)) return out;
  const TTermRgb black{0, 0, 0};
  const TTermRgb white{255, 255, 255};
  return DrawnContrast(black, bg, coverage) >= DrawnContrast(white, bg, coverage) ? black : white;
}

}  // namespace vorlix
