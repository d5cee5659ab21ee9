// CRC-32 against published check values (the same as zlib's crc32()).
#include <gtest/gtest.h>

#include <string>

#include "boxsim/Crc32.h"

namespace vorlix::boxsim {
namespace {

// Checks Crc32 against a table of known values and checks that a CRC can be continued. The table
// covers empty input, text, NUL and 0xFF bytes and all 256 byte values. The second test hands the
// CRC of a first piece to Crc32Update with the rest and expects the CRC of the whole.
struct TCrcRow {
  const char* name;
  std::string bytes;
  std::uint32_t crc;
};

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

class Crc32Vectors : public testing::TestWithParam<TCrcRow> {};

TEST_P(Crc32Vectors, MatchesTheKnownValue) { EXPECT_EQ(Crc32(GetParam().bytes), GetParam().crc); }

INSTANTIATE_TEST_SUITE_P(
    Known, Crc32Vectors,
    testing::Values(TCrcRow{"Empty", "", 0x00000000u},
                    TCrcRow{"CheckDigits", "123456789", 0xCBF43926u},
                    TCrcRow{"OneLetter", "a", 0xE8B7BE43u},
                    TCrcRow{"QuickBrownFox", "The quick brown fox jumps over the lazy dog",
                            0x414FA339u},
                    TCrcRow{"OneNul", std::string(1, '\0'), 0xD202EF8Du},
                    TCrcRow{"ThirtyTwoNuls", std::string(32, '\0'), 0x190A55ADu},
                    TCrcRow{"ThirtyTwoFF", std::string(32, '\xff'), 0xFF6CAB0Bu},
                    TCrcRow{"AllByteValues", AllByteValues(), 0x29058C73u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Crc32, ContinuesOverPiecesLikeOneRun) {
  const std::string whole = AllByteValues() + "123456789" + std::string(1000, '\r');
  // The text is 256 + 9 + 1000 = 1265 bytes long, so cuts at 0 and 1265 leave one piece empty. The
  // cut at 256 falls just behind the run of all byte values.
  for (const std::size_t cut : {0u, 1u, 100u, 256u, 1265u}) {
    const std::string_view view(whole);
    EXPECT_EQ(Crc32Update(Crc32(view.substr(0, cut)), view.substr(cut)), Crc32(whole))
        << "cut at " << cut;
  }
}

}  // namespace
}  // namespace vorlix::boxsim
