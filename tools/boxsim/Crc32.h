// CRC-32 as zlib's crc32() computes it (IEEE 802.3 polynomial, reflected,
// initial and final XOR 0xFFFFFFFF). The box answers a download with it so a
// test can compare against any zlib-based tool.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorlix::boxsim {

// Continues `crc` (0 for a fresh start) over `bytes`, exactly like
// zlib's crc32(crc, bytes, size): Crc32Update(Crc32Update(0, a), b) equals
// Crc32Update(0, a + b).
std::uint32_t Crc32Update(std::uint32_t crc, std::string_view bytes);

inline std::uint32_t Crc32(std::string_view bytes) { return Crc32Update(0, bytes); }

}  // namespace vorlix::boxsim
