#include "text/CodePage.h"

#include "text/Utf8.h"

namespace vorlix {

std::string CodePageToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) AppendUtf8(out, CodePageToUnicode(static_cast<unsigned char>(b)));
  return out;
}

// Every character of an 8-bit code page lies in the Basic Multilingual Plane.
std::u16string CodePageToUtf16(const std::string& bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    out += static_cast<char16_t>(CodePageToUnicode(static_cast<unsigned char>(b)));
  }
  return out;
}

}  // namespace vorlix
