#include "terminal/TTermInputFilter.h"

#include <algorithm>
#include <array>

#include "text/Cp1252.h"
#include "text/Utf8.h"

namespace vorlix {

namespace {

constexpr unsigned char kNul = 0x00;
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kCan = 0x18;
constexpr unsigned char kSub = 0x1A;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kDel = 0x7F;

// The UTF-8 form of each byte 0x80-0xFF, built once.
struct TUtf8Char {
  std::array<char, 3> bytes{};
  unsigned char size = 0;
};

// Every byte 0x80-0xFF maps into the Basic Multilingual Plane: 2 or 3 bytes.
TUtf8Char EncodeUtf8(char32_t c) {
  std::string text;
  AppendUtf8(text, c);
  TUtf8Char out;
  out.size = static_cast<unsigned char>(text.size());
  std::copy(text.begin(), text.end(), out.bytes.begin());
  return out;
}

const std::array<TUtf8Char, 128>& HighByteTable() {
  static const std::array<TUtf8Char, 128> table = [] {
    std::array<TUtf8Char, 128> t;
    for (int i = 0; i < 128; ++i) {
      const auto b = static_cast<unsigned char>(0x80 + i);
      t[i] = EncodeUtf8(IsCp1252Undefined(b) ? TTermInputFilter::kUndefinedByteGlyph
                                             : Cp1252ToUnicode(b));
    }
    return t;
  }();
  return table;
}

}  // namespace

void TTermInputFilter::Convert(const char* data, std::size_t size, std::string& out) {
  out.reserve(out.size() + size + size / 4);
  for (std::size_t i = 0; i < size; ++i) ConvertByte(static_cast<unsigned char>(data[i]), out);
}

void TTermInputFilter::ConvertByte(unsigned char b, std::string& out) {
  if (b >= 0x80) {
    ConvertHighByte(b, out);
  } else if (b < 0x20 || b == kDel) {
    ConvertControl(b, out);
  } else {
    FollowPrintable(b, out);
    out += static_cast<char>(b);
  }
}

// NUL and DEL are ignored by the parser in every state; CAN and SUB cancel
// any sequence; ESC starts one (inside a string it may end the string);
// BEL ends a string; other C0 controls run without leaving the sequence
// they interrupt.
void TTermInputFilter::ConvertControl(unsigned char b, std::string& out) {
  if (b == kNul || b == kDel) {
    // no change of state
  } else if (b == kCan || b == kSub) {
    syntax_ = TSyntax::kText;
  } else if (b == kEsc) {
    syntax_ = syntax_ == TSyntax::kString ? TSyntax::kStringEscape : TSyntax::kEscape;
  } else if (syntax_ == TSyntax::kString && b == kBel) {
    syntax_ = TSyntax::kText;
  } else if (InString() && (b == '\r' || b == '\n')) {
    CancelSequence(out);
  }
  out += static_cast<char>(b);
}

// Inside a string command the character is part of the string. Anywhere
// else in a sequence libvterm would swallow it (and, after ESC, the text
// after it), so the sequence is cancelled and the character shows.
void TTermInputFilter::ConvertHighByte(unsigned char b, std::string& out) {
  if (syntax_ != TSyntax::kText && syntax_ != TSyntax::kString) CancelSequence(out);
  const TUtf8Char& c = HighByteTable()[b - 0x80];
  out.append(c.bytes.data(), c.size);
}

void TTermInputFilter::FollowPrintable(unsigned char b, std::string& out) {
  switch (syntax_) {
    case TSyntax::kText:
    case TSyntax::kString:
      break;
    case TSyntax::kStringEscape:
      // ESC backslash ends the string; ESC and anything else starts a new
      // escape sequence and drops the string.
      if (b == '\\') {
        syntax_ = TSyntax::kText;
      } else {
        FollowEscape(b);
      }
      break;
    case TSyntax::kEscape:
      FollowEscape(b);
      break;
    case TSyntax::kCsiLeader:
    case TSyntax::kCsiParameters:
      FollowCsiParameter(b, out);
      break;
    case TSyntax::kCsiIntermediate:
      if (b >= 0x30) syntax_ = TSyntax::kText;  // final (or invalid) byte
      break;
  }
}

void TTermInputFilter::FollowEscape(unsigned char b) {
  if (b == '[') {
    syntax_ = TSyntax::kCsiLeader;
    separators_ = 0;
    digits_ = 0;
  } else if (b == ']' || b == 'P') {
    syntax_ = TSyntax::kString;
  } else if (b < 0x30) {
    syntax_ = TSyntax::kEscape;  // intermediate
  } else {
    syntax_ = TSyntax::kText;
  }
}

// A control sequence is cancelled before the separator that would overrun
// libvterm's fixed parameter array, and before the digit that would make a
// parameter too long for its arithmetic.
void TTermInputFilter::FollowCsiParameter(unsigned char b, std::string& out) {
  if (syntax_ == TSyntax::kCsiLeader && b >= 0x3C && b <= 0x3F) return;
  syntax_ = TSyntax::kCsiParameters;
  if (b >= '0' && b <= '9') {
    if (++digits_ > kMaxDigits) CancelSequence(out);
  } else if (b == ';' || b == ':') {
    digits_ = 0;
    if (++separators_ > kMaxSeparators) CancelSequence(out);
  } else {
    syntax_ = b < 0x30 ? TSyntax::kCsiIntermediate : TSyntax::kText;
  }
}

void TTermInputFilter::CancelSequence(std::string& out) {
  out += static_cast<char>(kCan);
  syntax_ = TSyntax::kText;
}

}  // namespace vorlix
