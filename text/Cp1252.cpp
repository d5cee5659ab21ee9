/*
 * Converts between single bytes and code points, with whole-text forms built on the byte lookup.
 * Only 0x80..0x9F needs the table; all other bytes equal their code point.
 */
#include "text/Cp1252.h"

#include "text/Utf8.h"

namespace vorlix {

// 0x80..0x9F; zero marks the undefined bytes.
static constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The range test comes first because it keeps the index within the 32 entries.
bool IsCp1252Undefined(unsigned char b) { return b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] == 0; }

char32_t Cp1252ToUnicode(unsigned char b) {
  if (b < 0x80 || b >= 0xA0 || IsCp1252Undefined(b)) return b;
  return kHigh[b - 0x80];
}

int UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    // An empty slot stands for its own number: U+0081 finds slot 1 and returns 0x81. U+0080 gives
    // -1, since slot 0 holds U+20AC.
    const char32_t mapped = kHigh[i] != 0 ? kHigh[i] : static_cast<char32_t>(0x80 + i);
    if (mapped == c) return 0x80 + i;
  }
  return -1;
}

std::string Cp1252ToUtf8(const std::string& bytes) {
  std::string out;
  // A lower bound only: byte 0x80 becomes three bytes.
  out.reserve(bytes.size());
  for (const char b : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(b)));
  return out;
}

std::u16string Cp1252ToUtf16(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    out += static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(b)));
  }
  return out;
}

}  // namespace vorlix
