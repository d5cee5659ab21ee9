// UTF-8 encoding of Unicode code points: the one encoder the terminal's
// input filter, the Windows-1252 conversion and the tests share.
#pragma once

#include <string>

namespace vorlix {

// Appends the UTF-8 form of `c` (1 to 4 bytes) to `out`. Code points above
// U+10FFFF are not valid and are written as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// The UTF-8 form of a whole text.
std::string ToUtf8(const std::u32string& text);

}  // namespace vorlix
