// The byte strings the guest and the host pass each other over the link, as
// lower-case hex on one text line; "-" stands for no bytes, so a line never
// ends with an empty field.
#pragma once

#include <cstddef>
#include <string>

namespace vorlix::vm {

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out.empty() ? "-" : out;
}

// The bytes of Hex's text ("-": none).
inline std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace vorlix::vm
