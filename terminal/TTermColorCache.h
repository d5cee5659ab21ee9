// TTermColorCache: readable foregrounds (ReadableForeground,
// TTermContrast.h) worked out before, so that a repaint of the usual
// screen, a few colour pairs over and over, computes none of them again;
// bounded, so that a box (or line noise) that keeps naming new 24-bit
// colours cannot make it grow.
//
// How it works: kSlots slots, each holding one pair and its answer; a pair
// has one slot, picked by a hash of the pair, and a new pair in a taken
// slot replaces the one there. Nothing is allocated after construction.
// Readable() gives exactly what ReadableForeground gives, cached or not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "terminal/TTermCell.h"

namespace vorlix {

class TTermColorCache {
 public:
  static constexpr std::size_t kSlots = 256;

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

  std::array<TSlot, kSlots> slots_{};
};

}  // namespace vorlix
