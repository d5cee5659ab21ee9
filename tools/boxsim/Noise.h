// TNoiseSource: the output of a box that floods its console with rubbish
// (a crashing kernel, a loose contact): printable runs, line breaks, NUL,
// fragments of escape sequences that a terminal must survive (CSI, OSC, DCS,
// charset selection, cut short at any point), single C1 control bytes
// 0x80-0x9F, and random bytes. Deterministic for a given seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "boxsim/Garbler.h"

namespace vorlix::boxsim {

class TNoiseSource {
 public:
  explicit TNoiseSource(std::uint32_t seed) : random_(seed) {}
  // Exactly `count` bytes of noise.
  std::string Next(std::size_t count);

 private:
  std::string Piece();

  TRandom random_;
};

}  // namespace vorlix::boxsim
