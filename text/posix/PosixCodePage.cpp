// Windows-1252, the code page the box's texts are written in, as a fixed
// table: a Linux system has no 8-bit code page of its own to ask.
#include "text/CodePage.h"

namespace vorlix {

namespace {

// 0x80..0x9F; zero marks the undefined bytes.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool IsCodePageUndefined(unsigned char b) { return b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] == 0; }

char32_t CodePageToUnicode(unsigned char b) {
  if (b < 0x80 || b >= 0xA0 || IsCodePageUndefined(b)) return b;
  return kHigh[b - 0x80];
}

int UnicodeToCodePage(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    const char32_t mapped = kHigh[i] != 0 ? kHigh[i] : static_cast<char32_t>(0x80 + i);
    if (mapped == c) return 0x80 + i;
  }
  return -1;
}

unsigned CodePageNumber() { return 1252; }

}  // namespace vorlix
