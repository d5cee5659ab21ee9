#include "terminal/TTermColorCache.h"

#include <algorithm>

#include "terminal/TTermContrast.h"

namespace vorlix {

namespace {

std::uint64_t Packed(TTermRgb c) {
  return std::uint64_t{c.r} << 16 | std::uint64_t{c.g} << 8 | c.b;
}

// Spreads the 48 bits of a pair over the set index (the multiplier of
// Fibonacci hashing), so that pairs differing in any channel seldom meet.
std::size_t SetOf(std::uint64_t pair) {
  return static_cast<std::size_t>((pair * 0x9E3779B97F4A7C15ULL) >> 40) % TTermColorCache::kSets;
}

}  // namespace

TTermRgb TTermColorCache::Readable(TTermRgb fg, TTermRgb bg) {
  const std::uint64_t pair = Packed(fg) << 24 | Packed(bg);
  TSet& set = sets_[SetOf(pair)];
  auto at = std::find_if(set.begin(), set.end(), [pair](const TSlot& s) { return s.pair == pair; });
  if (at == set.end()) {
    at = set.end() - 1;  // the one used longest ago goes
    *at = {pair, ReadableForeground(fg, bg)};
  }
  std::rotate(set.begin(), at, at + 1);  // now the newest used
  return set.front().readable;
}

std::size_t TTermColorCache::Size() const {
  std::size_t held = 0;
  for (const TSet& set : sets_) {
    held += static_cast<std::size_t>(
        std::count_if(set.begin(), set.end(), [](const TSlot& s) { return s.pair != kEmpty; }));
  }
  return held;
}

}  // namespace vorlix
