/*
 * Computes the CRC a byte at a time, using a 256-entry table built at compile time.
 */
#include "boxsim/Crc32.h"

#include <array>

namespace vorlix::boxsim {

namespace {

constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) {
      // Shifts out the lowest bit: 2 becomes 1, while 1 becomes the polynomial itself.
      value = (value & 1u) ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes) {
  // Undoes the inversion that ended the previous call; a fresh 0 becomes 0xFFFFFFFF.
  crc = ~crc;
  for (const char c : bytes) {
    crc = kTable[(crc ^ static_cast<unsigned char>(c)) & 0xFFu] ^ (crc >> 8);
  }
  return ~crc;
}

}  // namespace vorlix::boxsim
