// The terminal's colours on its white background: every ANSI colour keeps
// at least 3:1 contrast (WCAG 2), and the model paints text in them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "terminal/TTermModel.h"
#include "terminal/TTermPalette.h"

namespace vorlix {
namespace {

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(TTermRgb rgb) {
  auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb.r) + 0.7152 * linear(rgb.g) + 0.0722 * linear(rgb.b);
}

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

}  // namespace
}  // namespace vorlix
