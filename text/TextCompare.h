// Case-insensitive ordering of 8-bit names (port names, rate texts): ASCII
// letters compare without regard to case, so "COM10" sorts before "COM2".
#pragma once

#include <string_view>

namespace vorlix {

// <0, 0 or >0 as `a` sorts before, equal to or after `b`.
int CompareTextNoCase(std::string_view a, std::string_view b);

}  // namespace vorlix
