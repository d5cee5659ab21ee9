/*
 * Builds repeatable terminal noise from randomly chosen pieces: cut escape sequences, console
 * words, control bytes, NULs and random bytes. Next joins pieces until it has enough and cuts the
 * last, so the result has exactly the length asked for.
 */
#include "boxsim/Noise.h"

#include <array>
#include <string_view>

namespace vorlix::boxsim {

namespace {

using namespace std::string_view_literals;

// Escape sequences and fragments of them; a piece may be cut anywhere.
constexpr std::array kEscapes = {
    "\x1b["sv,
    "\x1b[1;31m"sv,
    "\x1b[38;5;"sv,
    "\x1b[?25"sv,
    "\x1b[2J"sv,
    "\x1b[H"sv,
    "\x1b[99;99H"sv,
    "\x1b]0;box"sv,
    "\x1bP1$r"sv,
    "\x1b(0"sv,
    "\x1b#8"sv,
    "\x1b"sv,
    "\x9b"
    "2K"sv,
    "\x1b[;;;m"sv,
    "\x1b[4294967296A"sv,
};

constexpr std::array kWords = {
    "Oops: kernel access of bad area"sv,
    "NIP: c0012345"sv,
    "##########"sv,
    " ok "sv,
    "LR = 0x00fc1234"sv,
    "dbox2"sv,
    "\r\n"sv,
    "\n"sv,
    "\r"sv,
    "\t"sv,
    "\b\b"sv,
};

}  // namespace

std::string TNoiseSource::Piece() {
  switch (random_.Below(6)) {
    case 0: {
      const auto escape = kEscapes[random_.Below(kEscapes.size())];
      // Keeps at least one byte and at most the whole piece, so 1 to 4 bytes of ESC[2J.
      return std::string(escape.substr(0, 1 + random_.Below(escape.size())));
    }
    case 1:
      return std::string(kWords[random_.Below(kWords.size())]);
    case 2:
      return std::string(1, static_cast<char>(0x80 + random_.Below(0x20)));
    case 3:
      return std::string(1, '\0');
    // Draws 4 and 5 both land here, which makes a third of the pieces 1 to 8 random bytes.
    default: {
      std::string bytes(1 + random_.Below(8), '\0');
      for (char& c : bytes) c = static_cast<char>(random_.Next() >> 24);
      return bytes;
    }
  }
}

std::string TNoiseSource::Next(std::size_t count) {
  // No piece is empty, so the loop below ends.
  std::string noise;
  while (noise.size() < count) noise += Piece();
  noise.resize(count);
  return noise;
}

}  // namespace vorlix::boxsim
