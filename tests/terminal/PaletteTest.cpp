// The terminal's colours on its white background: every ANSI colour keeps
// at least 3:1 contrast (WCAG 2), and the model paints text in them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/TTermContrast.h"
#include "terminal/TTermModel.h"
#include "terminal/TTermPalette.h"

namespace vorlix {
namespace {

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(TTermRgb rgb) {
  // Undoes the sRGB transfer curve: a straight line near black, a power curve above it. The result
  // runs from 0 to 1, and the three weights below add up to 1, so white has luminance 1.
  auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb.r) + 0.7152 * linear(rgb.g) + 0.0722 * linear(rgb.b);
}

// The order of the two colours does not matter, as the lighter one always goes on top. The ratio
// runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
double Contrast(TTermRgb a, TTermRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Palette, TheContrastFormulaMatchesKnownValues) {
  EXPECT_NEAR(Contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(Contrast({0x76, 0x76, 0x76}, {255, 255, 255}), 4.54, 0.01);
  EXPECT_NEAR(Contrast({0xCD, 0xCD, 0x00}, {255, 255, 255}), 1.70, 0.01);  // a usual yellow
}

TEST(Palette, EveryColourReadsOnWhite) {
  for (std::size_t index = 0; index < kTermPalette.size(); ++index) {
    EXPECT_GE(Contrast(kTermPalette[index], TTermCell::kDefaultBackground), 3.0) << index;
  }
  EXPECT_EQ(kTermPalette[0], (TTermRgb{0, 0, 0}));
}

TEST(Palette, TheModelPaintsSgrColoursFromIt) {
  TTermModel model(3, 80);
  std::string text;
  for (int index = 0; index < 8; ++index) {
    // Each round writes two characters, so colour `index` lands in column 2 * index and its bright
    // twin in the next one: index 3 sends codes 33 and 93 and fills columns 6 and 7. The sixteen
    // letters take columns 0 to 15, which puts the `z` after the reset in column 16.
    text += "\x1b[" + std::to_string(30 + index) + "mx";
    text += "\x1b[" + std::to_string(90 + index) + "my";
  }
  model.Feed(text + "\x1b[0mz");
  for (int index = 0; index < 8; ++index) {
    EXPECT_EQ(model.Cell(0, 2 * index).fg, kTermPalette[static_cast<std::size_t>(index)]) << index;
    EXPECT_EQ(model.Cell(0, 2 * index + 1).fg, kTermPalette[static_cast<std::size_t>(index + 8)])
        << index + 8;
  }
  EXPECT_EQ(model.Cell(0, 16).fg, TTermCell::kDefaultForeground);  // black on white stays
  EXPECT_EQ(model.Cell(0, 16).bg, TTermCell::kDefaultBackground);
}

// HSL hue of an sRGB colour in degrees, and its chroma (0 .. 255).
double Hue(TTermRgb rgb) {
  // Needs a colour with some chroma: for a grey the division below is 0 / 0 and gives no number.
  // Callers check Chroma first.
  const int high = std::max({rgb.r, rgb.g, rgb.b});
  const int low = std::min({rgb.r, rgb.g, rgb.b});
  const double chroma = high - low;
  // Adding 6 before the remainder keeps reds that lean to blue from going negative: {200, 0, 100}
  // gives -0.5 + 6 = 5.5, so 330 degrees.
  if (high == rgb.r) return 60 * std::fmod((rgb.g - rgb.b) / chroma + 6, 6);
  if (high == rgb.g) return 60 * ((rgb.b - rgb.r) / chroma + 2);
  return 60 * ((rgb.r - rgb.g) / chroma + 4);
}

int Chroma(TTermRgb rgb) {
  return std::max({rgb.r, rgb.g, rgb.b}) - std::min({rgb.r, rgb.g, rgb.b});
}

double HueDistance(double a, double b) {
  // Hues lie on a circle, so the shorter way round counts: 350 and 10 are 20 degrees apart, not
  // 340.
  const double d = std::fmod(std::abs(a - b), 360);
  return std::min(d, 360 - d);
}

TEST(Contrast, TheLibraryFormulaMatchesTheTestsOwn) {
  for (const TTermRgb fg : kTermPalette)
    for (const TTermRgb bg : kTermPalette)
      EXPECT_NEAR(ContrastRatio(fg, bg), Contrast(fg, bg), 1e-9);
}

// The test's own blend: each channel `coverage` of the way from `bg` to
// `fg`, rounded.
TTermRgb Blended(TTermRgb fg, TTermRgb bg, double coverage) {
  auto channel = [&](int f, int b) {
    // Halves round away from zero: black at coverage 0.5 on white is 127.5 and becomes 128. The
    // library's Blend is compared for equality, so it has to round the same way.
    return static_cast<std::uint8_t>(std::lround(b + coverage * (f - b)));
  };
  return {channel(fg.r, bg.r), channel(fg.g, bg.g), channel(fg.b, bg.b)};
}

TEST(Contrast, TheBlendIsTheTestsOwnAndWholeCoverageIsTheColourItself) {
  const TTermRgb colours[] = {{0, 0, 0}, {255, 255, 255}, {0xB4, 0, 0}, {0x28, 0x50, 0xFF}};
  for (const double coverage : {1.0, 0.96, 0.5, 0.0}) {
    for (const TTermRgb fg : colours) {
      for (const TTermRgb bg : colours) {
        EXPECT_EQ(Blend(fg, bg, coverage), Blended(fg, bg, coverage)) << coverage;
      }
    }
  }
  EXPECT_EQ(Blend({0x12, 0x34, 0x56}, {0xFF, 0xFF, 0xFF}, 1.0), (TTermRgb{0x12, 0x34, 0x56}));
}

// At every coverage a font may reach: the strokes' blend reaches the bound
// (and a pair whose blend already does stays as asked, keeping its hue
// otherwise); where no colour's blend does, the answer is black or white,
// whichever comes nearer. At full coverage every pair reaches it.
TEST(Contrast, EveryPaletteAndExtremePairBecomesReadableKeepingItsHue) {
  std::vector<TTermRgb> colours(kTermPalette.begin(), kTermPalette.end());
  colours.push_back({255, 255, 255});
  colours.push_back({0x80, 0x80, 0x80});
  colours.push_back({0xFF, 0xFF, 0x00});
  const TTermRgb black{0, 0, 0};
  const TTermRgb white{255, 255, 255};
  for (const double coverage : {1.0, 0.98, 0.95, 0.9, 0.8}) {
    for (const TTermRgb fg : colours) {
      // Backgrounds come from the same list, so each colour also meets itself, where the contrast
      // starts at 1 and the foreground has to move.
      for (const TTermRgb bg : colours) {
        SCOPED_TRACE(testing::Message() << "coverage " << coverage << ", fg " << int{fg.r} << ","
                                        << int{fg.g} << "," << int{fg.b} << " on bg " << int{bg.r}
                                        << "," << int{bg.g} << "," << int{bg.b});
        const TTermRgb out = ReadableForeground(fg, bg, coverage);
        // Black and white are the furthest any foreground can go, so if neither blend reaches the
        // bound, no colour's does. The blends are the test's own, so a mistake in the library's
        // Blend cannot hide itself here.
        const double blackReaches = Contrast(Blended(black, bg, coverage), bg);
        const double whiteReaches = Contrast(Blended(white, bg, coverage), bg);
        if (std::max(blackReaches, whiteReaches) < kMinTextContrast) {
          // On the least favourable background the better of black and white still has a contrast
          // of about 4.58, the square root of 21. This check therefore holds only while
          // kMinTextContrast stays below that.
          EXPECT_LT(coverage, 1.0);
          // A tie goes to black.
          EXPECT_EQ(out, blackReaches >= whiteReaches ? black : white);
          continue;
        }
        EXPECT_GE(Contrast(Blended(out, bg, coverage), bg), kMinTextContrast);
        if (Contrast(Blended(fg, bg, coverage), bg) >= kMinTextContrast) {
          EXPECT_EQ(out, fg);
        }
        // Hue is only defined, and kept within rounding, where there is colour.
        if (Chroma(fg) >= 32 && Chroma(out) >= 32) {
          // Channels are whole numbers, so hue moves in steps: at chroma 32 one step of the middle
          // channel turns it by 60 / 32, about 1.9 degrees. The limit of 4 leaves room for that
          // rounding.
          EXPECT_LE(HueDistance(Hue(out), Hue(fg)), 4.0);
        }
      }
    }
  }
}

struct TPairCase {
  const char* name;
  TTermRgb fg;
  TTermRgb bg;
  TTermRgb expected;
  // Rows that give no coverage are judged at full strokes.
  double coverage = 1.0;
};

// Two rows show what thin strokes change. Grey 0x70 at coverage 0.96 on white blends to 117.7,
// rounded to 118 or 0x76, the very grey expected at full coverage. On 0x76 at 0.95, black's blend
// reaches about 4.46 and white's about 4.28, so black is the fallback.
const TPairCase kPairCases[] = {
    {"BlackOnWhiteStays", {0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
    {"ReadablePairStays", {255, 255, 255}, {0, 0, 0xC8}, {255, 255, 255}},
    {"GreyOnBlueGetsLighter", {0x76, 0x76, 0x76}, {0, 0, 0xC8}, {0xA3, 0xA3, 0xA3}},
    {"BlueOnBlueGetsLighter", {0, 0, 0xC8}, {0, 0, 0xC8}, {0x98, 0x98, 0xFF}},
    {"RedOnWhiteGetsNoDarker", {0xB4, 0, 0}, {255, 255, 255}, {0xB4, 0, 0}},
    {"GreyOnWhiteGetsDarker", {0x8C, 0x8C, 0x8C}, {255, 255, 255}, {0x76, 0x76, 0x76}},
    {"BlackOnWhiteStaysWithThinStrokes", {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, 0.9},
    {"GreyOnWhiteGetsDarkerStillWithThinStrokes",
     {0x8C, 0x8C, 0x8C},
     {255, 255, 255},
     {0x70, 0x70, 0x70},
     0.96},
    {"GreyOnGreyFallsBackToBlackWithThinStrokes",
     {0x80, 0x80, 0x80},
     {0x76, 0x76, 0x76},
     {0, 0, 0},
     0.95},
    {"BlueOnMagentaFallsBackToWhiteWithThinStrokes",
     {0x28, 0x50, 0xFF},
     {0xC8, 0, 0xC8},
     {255, 255, 255},
     0.94},
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failures
// instead of its raw bytes.
void PrintTo(const TPairCase& c, std::ostream* os) { *os << c.name; }

class ContrastPairs : public testing::TestWithParam<TPairCase> {};

TEST_P(ContrastPairs, MovesLightnessAsLittleAsNeeded) {
  const TPairCase& c = GetParam();
  const TTermRgb out = ReadableForeground(c.fg, c.bg, c.coverage);
  // One step either way per channel is accepted, so the expected values do not depend on how the
  // search for the lightness rounds.
  EXPECT_NEAR(out.r, c.expected.r, 1);
  EXPECT_NEAR(out.g, c.expected.g, 1);
  EXPECT_NEAR(out.b, c.expected.b, 1);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, ContrastPairs, testing::ValuesIn(kPairCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
