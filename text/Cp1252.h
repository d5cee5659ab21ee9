// The names the terminal and the older callers use for the program's 8-bit
// mapping; they are those of CodePage.h (Windows-1252 on Linux, the
// system's ANSI code page on Windows).
#pragma once

#include <string>

#include "text/CodePage.h"

namespace vorlix {

inline char32_t Cp1252ToUnicode(unsigned char b) { return CodePageToUnicode(b); }
inline int UnicodeToCp1252(char32_t c) { return UnicodeToCodePage(c); }
inline bool IsCp1252Undefined(unsigned char b) { return IsCodePageUndefined(b); }
inline std::string Cp1252ToUtf8(const std::string& bytes) { return CodePageToUtf8(bytes); }
inline std::u16string Cp1252ToUtf16(const std::string& bytes) { return CodePageToUtf16(bytes); }

}  // namespace vorlix
