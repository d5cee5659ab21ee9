/*
 * Replaces bytes with output of a seeded generator, so the result depends on the seed and on how
 * many bytes went before.
 */
#include "boxsim/Garbler.h"

namespace vorlix::boxsim {

std::uint32_t TRandom::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

char TGarbler::Garble(char sent) {
  auto received = static_cast<unsigned char>(random_.Next() >> 24);
  // XOR with a nonzero value must change the byte: 0x41 becomes 0xE4.
  if (received == static_cast<unsigned char>(sent)) received ^= 0xA5u;
  return static_cast<char>(received);
}

std::string TGarbler::Garble(std::string_view sent) {
  std::string received;
  received.reserve(sent.size());
  for (const char c : sent) received.push_back(Garble(c));
  return received;
}

}  // namespace vorlix::boxsim
