// TTermScrollback: the lines that scrolled off the top of the terminal
// screen, oldest first, up to a fixed number of lines, each with whether it
// continues the line before it (text wrapped onto it).
//
// How it works: one block of capacity x columns cells used as a ring. The
// block grows line by line until it holds `capacity` lines; from then on a
// new line reuses the storage of the oldest one, which is dropped. No
// allocation happens once the ring is full.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "terminal/TTermCell.h"

namespace vorlix {

class TTermScrollback {
 public:
  TTermScrollback(int capacity, int columns);

  // Storage for a new newest line (`columns` cells) for the caller to fill;
  // `continuation`: the line continues the line before it. When the ring is
  // full the oldest line is dropped to make room; with a capacity of 0 the
  // line is dropped at once (the span is scratch space).
  std::span<TTermCell> NewLine(bool continuation = false);

  int Size() const { return size_; }
  int Capacity() const { return capacity_; }
  // Lines dropped since construction (oldest first).
  std::uint64_t Dropped() const { return dropped_; }

  // Line `index`, 0 being the oldest kept line; index < Size().
  std::span<const TTermCell> Line(int index) const;
  // Line `index` continues the line before it (which may have been dropped).
  bool IsContinuation(int index) const;

 private:
  int capacity_;
  int columns_;
  int first_ = 0;  // slot of the oldest line
  int size_ = 0;
  std::uint64_t dropped_ = 0;
  std::vector<TTermCell> cells_;
  std::vector<bool> continuation_;  // per slot
};

}  // namespace vorlix
