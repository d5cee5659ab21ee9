/*
 * Encodes code points as UTF-8, choosing the length by range and putting the high bits in the lead
 * byte.
 */
#include "text/Utf8.h"

namespace vorlix {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Carries six bits of `c`, starting at bit `shift`. U+20AC becomes E2 82 AC: lead 0xE0 | 2, then
// shifts 6 and 0.
char Continuation(char32_t c, int shift) { return static_cast<char>(0x80 | ((c >> shift) & 0x3F)); }
}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  // Done before the length is chosen, so the replacement takes the three-byte branch.
  if (c > kLastCodePoint) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += Continuation(c, 0);
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += Continuation(c, 6);
    out += Continuation(c, 0);
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += Continuation(c, 12);
    out += Continuation(c, 6);
    out += Continuation(c, 0);
  }
}

std::string ToUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace vorlix
