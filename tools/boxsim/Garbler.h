// TGarbler: what a UART makes of bytes sent at another rate than its own.
// Each byte becomes one deterministic pseudo-random byte that always differs
// from the byte sent, so a test can tell a garbled byte from a clean one.
// (A real receiver may also drop or add bytes and flag framing errors; one
// byte in, one byte out keeps the simulation's byte counts simple.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlix::boxsim {

// A small xorshift generator: the same seed gives the same sequence.
class TRandom {
 public:
  explicit TRandom(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
  std::uint32_t Next();
  // A value in [0, bound), bound > 0.
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint32_t state_;
};

class TGarbler {
 public:
  explicit TGarbler(std::uint32_t seed) : random_(seed) {}
  char Garble(char sent);
  std::string Garble(std::string_view sent);

 private:
  TRandom random_;
};

}  // namespace vorlix::boxsim
