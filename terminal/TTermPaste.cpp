#include "terminal/TTermPaste.h"

#include "text/CodePage.h"

namespace vorlix {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `at`, moving `at` past it; a half of a surrogate pair
// without its other half is U+FFFD.
char32_t NextCodePoint(std::u16string_view text, std::size_t& at) {
  const char16_t c = text[at++];
  if (IsHighSurrogate(c) && at < text.size() && IsLowSurrogate(text[at])) {
    const char16_t low = text[at++];
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
  }
  return IsHighSurrogate(c) || IsLowSurrogate(c) ? U'\uFFFD' : static_cast<char32_t>(c);
}

}  // namespace

TTermPaste EncodePaste(std::u16string_view text) {
  if (text.size() > kMaxPasteChars) return {true, {}};
  TTermPaste paste;
  bool afterCr = false;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, at);
    if (c == U'\n' && afterCr) {
      afterCr = false;  // the LF of a CR LF: the CR went already
      continue;
    }
    afterCr = c == U'\r';
    if (c == U'\r' || c == U'\n') {
      paste.bytes += '\r';
    } else if (const int byte = UnicodeToCodePage(c); byte >= 0) {
      paste.bytes += static_cast<char>(byte);
    }
  }
  return paste;
}

}  // namespace vorlix
