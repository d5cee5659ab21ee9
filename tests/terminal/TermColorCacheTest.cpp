// The painter's cache of readable foregrounds (TTermColorCache): it answers
// what ReadableForeground does, cached or not, holds every pair of the 16
// ANSI colours at once, and no more than kSlots pairs however many new
// ones come.
#include <gtest/gtest.h>

#include <cstdint>

#include "terminal/TTermColorCache.h"
#include "terminal/TTermContrast.h"
#include "terminal/TTermPalette.h"

namespace vorlix {
namespace {

TTermRgb Rgb(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

TEST(ColorCache, AnswersAsReadableForegroundDoesWhetherCachedOrNot) {
  struct Row {
    std::uint32_t fg, bg;
  };
  const Row rows[] = {{0x000000, 0xFFFFFF}, {0xFFFF00, 0xFFFFFF}, {0x767676, 0x000000},
                      {0xB40000, 0x0000C8}, {0x808080, 0x808080}, {0xFFFFFF, 0xFFFFFF}};
  TTermColorCache cache;
  for (int round = 0; round < 2; ++round) {  // the second round comes from the cache
    for (const Row& row : rows) {
      EXPECT_EQ(cache.Readable(Rgb(row.fg), Rgb(row.bg)),
                ReadableForeground(Rgb(row.fg), Rgb(row.bg)))
          << std::hex << row.fg << " on " << row.bg << ", round " << round;
    }
  }
  EXPECT_EQ(cache.Size(), std::size(rows));
}

TEST(ColorCache, HoldsAllPairsOfTheSixteenColoursAtOnce) {
  TTermColorCache cache;
  for (const TTermRgb fg : kTermPalette) {
    for (const TTermRgb bg : kTermPalette) cache.Readable(fg, bg);
  }
  EXPECT_EQ(cache.Size(), kTermPalette.size() * kTermPalette.size()) << "none pushed out";
}

TEST(ColorCache, HoldsAtMostItsSlotsAndStaysRightForPairsItDropped) {
  TTermColorCache cache;
  EXPECT_EQ(cache.Size(), 0u);
  for (std::uint32_t n = 0; n < 100000; ++n) {
    const TTermRgb fg = Rgb(n * 2654435761u);
    const TTermRgb bg = Rgb(n);
    const TTermRgb answer = cache.Readable(fg, bg);
    if (n % 997 == 0) {
      ASSERT_EQ(answer, ReadableForeground(fg, bg)) << n;
    }
  }
  EXPECT_EQ(cache.Size(), TTermColorCache::kSlots) << "every slot taken, none more";
  for (std::uint32_t n = 0; n < 1000; ++n) {  // long since dropped: worked out anew
    ASSERT_EQ(cache.Readable(Rgb(n * 2654435761u), Rgb(n)),
              ReadableForeground(Rgb(n * 2654435761u), Rgb(n)))
        << n;
  }
  EXPECT_EQ(cache.Size(), TTermColorCache::kSlots);
}

}  // namespace
}  // namespace vorlix
