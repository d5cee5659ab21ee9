// TTermColorCache: readable foregrounds (ReadableForeground,
// TTermContrast.h, some microseconds a pair) worked out before, so that a
// repaint of the usual screen, a few colour pairs over and over, computes
// none of them again; bounded, so that a box (or line noise) that keeps
// naming new 24-bit colours cannot make it grow.
//
// How it works: kSets sets of kWays slots, each slot one pair and its
// answer. A pair belongs to one set, picked by a hash of the pair, and is
// found there or put at its front; the set keeps its pairs newest used
// first, so a new pair in a full set replaces the one used longest ago.
// Nothing is allocated after construction; all 256 pairs of the 16 ANSI
// colours fit at once. Readable() gives exactly what ReadableForeground
// gives, cached or not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "terminal/TTermCell.h"

namespace vorlix {

class TTermColorCache {
 public:
  static constexpr std::size_t kSets = 256;
  static constexpr std::size_t kWays = 4;
  static constexpr std::size_t kSlots = kSets * kWays;

  // ReadableForeground(fg, bg).
  TTermRgb Readable(TTermRgb fg, TTermRgb bg);
  // Pairs held now (at most kSlots).
  std::size_t Size() const;

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // no pair packs to it
  struct TSlot {
    std::uint64_t pair = kEmpty;  // fg << 24 | bg
    TTermRgb readable;
  };
  using TSet = std::array<TSlot, kWays>;  // newest used first

  std::array<TSet, kSets> sets_{};
};

}  // namespace vorlix
