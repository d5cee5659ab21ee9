/*
 * Compares two texts byte by byte after folding A to Z; when one is a prefix of the other, the
 * shorter sorts first.
 */
#include "text/TextCompare.h"

namespace vorlix {

static unsigned char FoldCase(char c) {
  // Unsigned, so bytes from 0x80 sort after ASCII.
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int d = FoldCase(a[i]) - FoldCase(b[i]);
    if (d != 0) return d;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace vorlix
