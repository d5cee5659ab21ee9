// The system's ANSI code page (GetACP), asked once per process: its table
// of the 128 upper bytes comes from MultiByteToWideChar, and the way back
// is a search of that table, so both directions agree for every byte.
//
// A byte the code page leaves undefined either fails to convert (a lead
// byte of a double-byte code page on its own, a gap of a single-byte one)
// or comes back as a C1 control character (Windows-1252's 0x81 is U+0081);
// both keep the character of the same number, as on Linux.
#include <windows.h>

#include <array>

#include "text/CodePage.h"

namespace vorlix {

namespace {

struct TUpperBytes {
  unsigned codePage = 0;
  std::array<char16_t, 128> unicode{};
  std::array<bool, 128> undefined{};
};

TUpperBytes AskSystem() {
  TUpperBytes table;
  table.codePage = GetACP();
  for (int i = 0; i < 128; ++i) {
    const char byte = static_cast<char>(0x80 + i);
    wchar_t wide[2] = {};
    const int count = MultiByteToWideChar(table.codePage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
    const bool control = count == 1 && wide[0] >= 0x80 && wide[0] < 0xA0;
    table.undefined[i] = count != 1 || control;
    table.unicode[i] =
        table.undefined[i] ? static_cast<char16_t>(0x80 + i) : static_cast<char16_t>(wide[0]);
  }
  return table;
}

const TUpperBytes& UpperBytes() {
  static const TUpperBytes table = AskSystem();
  return table;
}

}  // namespace

bool IsCodePageUndefined(unsigned char b) { return b >= 0x80 && UpperBytes().undefined[b - 0x80]; }

char32_t CodePageToUnicode(unsigned char b) {
  return b < 0x80 ? b : UpperBytes().unicode[b - 0x80];
}

int UnicodeToCodePage(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  const auto& unicode = UpperBytes().unicode;
  for (int i = 0; i < 128; ++i) {
    if (unicode[i] == c) return 0x80 + i;
  }
  return -1;
}

unsigned CodePageNumber() { return UpperBytes().codePage; }

}  // namespace vorlix
