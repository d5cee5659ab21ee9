/*
 * Keeps scrolled-off lines in a ring of slots, where NewLine hands out the slot to fill and Line
 * and IsContinuation turn an age into a slot, counting from first_. A reused slot still holds the
 * dropped line's cells until the caller overwrites them.
 */
#include "terminal/TTermScrollback.h"

#include <cstddef>

namespace vorlix {

TTermScrollback::TTermScrollback(int capacity, int columns)
    : capacity_(capacity < 0 ? 0 : capacity), columns_(columns) {}

std::span<TTermCell> TTermScrollback::NewLine(bool continuation) {
  const auto width = static_cast<std::size_t>(columns_);
  if (capacity_ == 0) {
    ++dropped_;
    cells_.resize(width);
    return {cells_.data(), width};
  }
  int slot;
  if (size_ < capacity_) {
    // Reserving the full ring once means later growth never moves the cells.
    if (cells_.capacity() == 0) cells_.reserve(static_cast<std::size_t>(capacity_) * width);
    slot = size_++;
    cells_.resize(static_cast<std::size_t>(size_) * width);
  } else {
    slot = first_;
    // With capacity 3 and first_ 0, slot 0 is reused and first_ becomes 1, so Line(2) finds the
    // newest line at (1 + 2) % 3 = 0.
    first_ = (first_ + 1) % capacity_;
    ++dropped_;
  }
  if (continuation_.size() <= static_cast<std::size_t>(slot))
    continuation_.resize(static_cast<std::size_t>(slot) + 1);
  continuation_[static_cast<std::size_t>(slot)] = continuation;
  return {cells_.data() + static_cast<std::size_t>(slot) * width, width};
}

std::span<const TTermCell> TTermScrollback::Line(int index) const {
  const int slot = (first_ + index) % capacity_;
  const auto width = static_cast<std::size_t>(columns_);
  return {cells_.data() + static_cast<std::size_t>(slot) * width, width};
}

bool TTermScrollback::IsContinuation(int index) const {
  return continuation_[static_cast<std::size_t>((first_ + index) % capacity_)];
}

}  // namespace vorlix
