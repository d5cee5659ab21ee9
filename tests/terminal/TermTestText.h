// Helpers shared by the terminal tests: rows as UTF-8 for readable
// comparisons.
#pragma once

#include <string>

#include "text/Utf8.h"

namespace vorlix::test {

using vorlix::ToUtf8;

}  // namespace vorlix::test
