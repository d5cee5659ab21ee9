#include "terminal/TTermColorCache.h"

#include <algorithm>

#include "terminal/TTermContrast.h"

namespace vorlix {

namespace {

std::uint64_t Packed(TTermRgb c) {
  return std::uint64_t{c.r} << 16 | std::uint64_t{c.g} << 8 | c.b;
}

// Spreads the 48 bits of a pair over the slot index (the multiplier of
// Fibonacci hashing), so that pairs differing in any channel seldom meet.
std::size_t SlotOf(std::uint64_t pair) {
  return static_cast<std::size_t>((pair * 0x9E3779B97F4A7C15ULL) >> 40) % TTermColorCache::kSlots;
}

}  // namespace

TTermRgb TTermColorCache::Readable(TTermRgb fg, TTermRgb bg) {
  const std::uint64_t pair = Packed(fg) << 24 | Packed(bg);
  TSlot& slot = slots_[SlotOf(pair)];
  if (slot.pair != pair) slot = {pair, ReadableForeground(fg, bg)};
  return slot.readable;
}

std::size_t TTermColorCache::Size() const {
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const TSlot& s) { return s.pair != kEmpty; }));
}

}  // namespace vorlix
