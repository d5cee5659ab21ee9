// The view's painter keeps a bounded cache of readable text colours: many
// screens whose every cell names a 24-bit foreground and background never
// seen before, each painted, leave it within TTermColorCache::kSlots pairs
// (that its answers stay right is TermColorCacheTest's).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <string>

#include "terminal/TComTerminal.h"

namespace vorlix {
namespace {

// One screen's worth of cells, the n-th overall in foreground n and
// background n * 7919 (24 bits each): no pair comes twice.
std::string NewPairScreen(int screen) {
  std::string bytes = "\x1b[H";
  char cell[64];
  const int cells = TComTerminal::kRows * TComTerminal::kColumns;
  for (int i = 0; i < cells; ++i) {
    const unsigned fg = static_cast<unsigned>(screen * cells + i) & 0xFFFFFFu;
    const unsigned bg = (fg * 7919u) & 0xFFFFFFu;
    std::snprintf(cell, sizeof cell, "\x1b[38;2;%u;%u;%um\x1b[48;2;%u;%u;%umM", fg >> 16,
                  (fg >> 8) & 0xFF, fg & 0xFF, bg >> 16, (bg >> 8) & 0xFF, bg & 0xFF);
    bytes += cell;
  }
  return bytes;
}

TEST(TerminalColors, ScreensOfNewColourPairsLeaveTheCacheWithinItsBound) {
  TComTerminal term;
  term.resize(560, 296);
  term.show();
  QImage image(term.viewport()->size(), QImage::Format_RGB32);
  constexpr int kScreens = 30;  // some 50,000 pairs, each painted once
  for (int screen = 0; screen < kScreens; ++screen) {
    term.ReceiveChunk(NewPairScreen(screen));
    term.FlushDisplay();
    term.viewport()->render(&image);
    ASSERT_LE(term.Painter().CachedColorPairs(), TTermColorCache::kSlots) << "screen " << screen;
  }
  EXPECT_EQ(term.Painter().CachedColorPairs(), TTermColorCache::kSlots) << "all were painted";
  // The last screen's first cell as the model holds it, and its background
  // as painted (below the letter's baseline).
  const TTermCell first = term.Model().Cell(0, 0);
  const unsigned fg = (kScreens - 1) * TComTerminal::kRows * TComTerminal::kColumns;
  EXPECT_EQ(first.fg,
            (TTermRgb{static_cast<std::uint8_t>(fg >> 16), static_cast<std::uint8_t>(fg >> 8),
                      static_cast<std::uint8_t>(fg)}));
  const QSize cell = term.CellSize();
  const QColor background = image.pixelColor(0, cell.height() - 1);
  EXPECT_EQ(background, QColor(first.bg.r, first.bg.g, first.bg.b));
}

}  // namespace
}  // namespace vorlix
