// The one mapping between the program's 8-bit text (Windows-1252, as the
// box and the original platform use it) and Unicode. Bytes stay bytes
// everywhere else; only painting, typing and the clipboard cross this edge.
#pragma once

#include <string>

namespace vorlix {

// The character byte `b` stands for. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same number, so no byte is lost on the way.
char32_t Cp1252ToUnicode(unsigned char b);

// The byte that stands for `c`, or -1 when the code page has none.
int UnicodeToCp1252(char32_t c);

// True for the five bytes the code page leaves undefined.
bool IsCp1252Undefined(unsigned char b);

// Converts a whole 8-bit text to UTF-8 / UTF-16 by Cp1252ToUnicode.
std::string Cp1252ToUtf8(const std::string& bytes);
std::u16string Cp1252ToUtf16(const std::string& bytes);

}  // namespace vorlix
