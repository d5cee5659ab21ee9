// The one mapping between the program's 8-bit text and Unicode. The box's
// console, the receive log, typed and pasted keys and the clipboard report
// are bytes in the system's 8-bit code page: on Windows the system's ANSI
// code page (GetACP), elsewhere Windows-1252, as the box's texts are
// written in it. Bytes stay bytes everywhere else; only painting, typing
// and the clipboard cross this edge. The platform file (posix/ or win/,
// chosen in CMake) holds the byte table.
#pragma once

#include <string>

namespace vorlix {

// The character byte `b` stands for. A byte the code page leaves undefined
// (Windows-1252: 0x81, 0x8D, 0x8F, 0x90, 0x9D; a lead byte of a double-byte
// code page) maps to the control character or Latin-1 letter of the same
// number, so no byte is lost on the way.
char32_t CodePageToUnicode(unsigned char b);

// The byte that stands for `c`, or -1 when the code page has none. Undoes
// CodePageToUnicode for every byte.
int UnicodeToCodePage(char32_t c);

// True for the bytes the code page leaves undefined.
bool IsCodePageUndefined(unsigned char b);

// Converts a whole 8-bit text to UTF-8 / UTF-16 by CodePageToUnicode.
std::string CodePageToUtf8(const std::string& bytes);
std::u16string CodePageToUtf16(const std::string& bytes);

// The code page's number (1252 outside Windows), for the clipboard's locale
// and for messages.
unsigned CodePageNumber();

}  // namespace vorlix
