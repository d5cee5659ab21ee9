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
constexpr unsigned char kShiftOut = 0x0E;
constexpr unsigned char kShiftIn = 0x0F;
constexpr unsigned char kGraphicsBlank = 0x5F;
constexpr char kDecSpecialGraphics = '0';
constexpr int kOriginModeParameter = 6;
constexpr int kColumnModeParameter = 3;
constexpr int kOldAlternateScreenParameter = 47;
constexpr int kSaveCursorParameter = 1048;
constexpr int kAlternateScreenSavingCursorParameter = 1049;
constexpr int kCursorReportParameter = 6;
constexpr int kStatusReportParameter = 5;
constexpr int kSaturatedValue = 999999999;  // kSaturatedParameter's value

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

void TTermInputFilter::Convert(const char* data, std::size_t size, std::string& out,
                               std::vector<TTermMark>* marks) {
  out.reserve(out.size() + size + size / 4);
  marks_ = marks;
  for (std::size_t i = 0; i < size; ++i) ConvertByte(static_cast<unsigned char>(data[i]), out);
  marks_ = nullptr;
}

void TTermInputFilter::ConvertByte(unsigned char b, std::string& out) {
  if (b >= 0x80) {
    ConvertHighByte(b, out);
  } else if (b < 0x20 || b == kDel) {
    ConvertControl(b, out);
  } else {
    FollowPrintable(b, out);
  }
}

// NUL and DEL are ignored by the parser in every state; CAN and SUB cancel
// any sequence; ESC starts one (inside a string it may end the string);
// BEL ends a string; SO and SI switch between G1 and G0; other C0 controls
// run without leaving the sequence they interrupt.
void TTermInputFilter::ConvertControl(unsigned char b, std::string& out) {
  if (b == kNul || b == kDel) {
    // no change of state
  } else if (b == kCan || b == kSub) {
    DropParameter();
    syntax_ = TSyntax::kText;
  } else if (b == kEsc) {
    DropParameter();
    escIntermediate_ = 0;
    syntax_ = syntax_ == TSyntax::kString ? TSyntax::kStringEscape : TSyntax::kEscape;
  } else if (syntax_ == TSyntax::kString && b == kBel) {
    syntax_ = TSyntax::kText;
  } else if (InString() && (b == '\r' || b == '\n')) {
    CancelSequence(out);
  } else if (!InString() && (b == kShiftOut || b == kShiftIn)) {
    charsets_.shiftOut = b == kShiftOut;
  }
  out += static_cast<char>(b);
}

// Inside a string command the character is part of the string. Anywhere
// else in a sequence libvterm would swallow it (and, after ESC, the text
// after it), so the sequence is cancelled and the character shows.
void TTermInputFilter::ConvertHighByte(unsigned char b, std::string& out) {
  if (syntax_ != TSyntax::kText && syntax_ != TSyntax::kString) CancelSequence(out);
  const TUtf8Char& c = HighByteTable()[b - 0x80];
  const std::size_t begin = out.size();
  out.append(c.bytes.data(), c.size);
  if (syntax_ == TSyntax::kText) NoteText(begin, out.size());
}

// Emits `b` (0x20-0x7E) as libvterm should read it, following the syntax.
void TTermInputFilter::FollowPrintable(unsigned char b, std::string& out) {
  switch (syntax_) {
    case TSyntax::kText:
      EmitText(b, out);
      break;
    case TSyntax::kString:
      out += static_cast<char>(b);
      break;
    case TSyntax::kStringEscape:
      // ESC backslash ends the string; ESC and anything else starts a new
      // escape sequence and drops the string.
      if (b == '\\') {
        syntax_ = TSyntax::kText;
        out += static_cast<char>(b);
      } else {
        FollowEscape(b, out);
      }
      break;
    case TSyntax::kEscape:
      FollowEscape(b, out);
      break;
    case TSyntax::kCsiLeader:
    case TSyntax::kCsiParameters:
      FollowCsiParameter(b, out);
      break;
    case TSyntax::kCsiIntermediate:
      FollowCsiIntermediate(b, out);
      break;
  }
}

// A printable character. In the DEC special graphics set 0x5F is a blank,
// which libvterm's table leaves out.
void TTermInputFilter::EmitText(unsigned char b, std::string& out) {
  const char set = charsets_.shiftOut ? charsets_.g1 : charsets_.g0;
  out += (b == kGraphicsBlank && set == kDecSpecialGraphics) ? ' ' : static_cast<char>(b);
  NoteText(out.size() - 1, out.size());
}

// Extends the run of text that ends at `begin`, or starts a new one.
void TTermInputFilter::NoteText(std::size_t begin, std::size_t end) {
  if (marks_ == nullptr) return;
  if (!marks_->empty() && marks_->back().kind == TTermMarkKind::kText &&
      marks_->back().end == begin) {
    marks_->back().end = end;
    return;
  }
  marks_->push_back({TTermMarkKind::kText, begin, end});
}

void TTermInputFilter::FollowEscape(unsigned char b, std::string& out) {
  out += static_cast<char>(b);
  if (b == '[') {
    syntax_ = TSyntax::kCsiLeader;
    csiLeader_ = 0;
    csiIntermediate_ = 0;
    separators_ = 0;
    paramCount_ = 0;
  } else if (b == ']' || b == 'P') {
    syntax_ = TSyntax::kString;
  } else if (b < 0x30) {
    syntax_ = TSyntax::kEscape;  // intermediate
    if (escIntermediate_ == 0) escIntermediate_ = b;
  } else {
    syntax_ = TSyntax::kText;
    FinishEscape(b, out);
  }
}

// Follows the escape sequences that change what a restore cursor restores.
void TTermInputFilter::FinishEscape(unsigned char final, std::string& out) {
  if (escIntermediate_ == '(') {
    charsets_.g0 = static_cast<char>(final);
  } else if (escIntermediate_ == ')') {
    charsets_.g1 = static_cast<char>(final);
  } else if (escIntermediate_ != 0) {
    // another designation or an unknown sequence
  } else if (final == '7') {
    savedCharsets_ = charsets_;
  } else if (final == '8') {
    RestoreCharsets(out);
  } else if (final == 'c') {  // full reset
    charsets_ = savedCharsets_ = TCharsets{};
    out += kFullResetFromAlternateScreen;
  }
}

// After libvterm's own restore (ESC 8, already emitted): origin mode (which
// homes the cursor), the cursor once more, then the character sets.
void TTermInputFilter::RestoreCharsets(std::string& out) {
  charsets_ = savedCharsets_;
  out += charsets_.originMode ? "\x1b[?6h" : "\x1b[?6l";
  out +=
      "\x1b"
      "8\x1b(";
  out += charsets_.g0;
  out += "\x1b)";
  out += charsets_.g1;
  out += static_cast<char>(charsets_.shiftOut ? kShiftOut : kShiftIn);
}

// A control sequence is cancelled before the separator that would overrun
// libvterm's fixed parameter array. Digits are held (see HoldDigit) and
// emitted when their parameter ends.
void TTermInputFilter::FollowCsiParameter(unsigned char b, std::string& out) {
  if (syntax_ == TSyntax::kCsiLeader && b >= 0x3C && b <= 0x3F) {
    csiLeader_ = b;
    out += static_cast<char>(b);
    return;
  }
  syntax_ = TSyntax::kCsiParameters;
  if (b >= '0' && b <= '9') {
    HoldDigit(b);
    return;
  }
  EndParameter(out);
  if (b == ';' || b == ':') {
    if (++separators_ > kMaxSeparators) CancelSequence(out);
    out += static_cast<char>(b);
  } else if (b < 0x30) {
    syntax_ = TSyntax::kCsiIntermediate;
    csiIntermediate_ = b;
    out += static_cast<char>(b);
  } else {
    syntax_ = TSyntax::kText;
    out += static_cast<char>(b);
    if (b >= 0x40) FinishCsi(b, out);
  }
}

void TTermInputFilter::FollowCsiIntermediate(unsigned char b, std::string& out) {
  out += static_cast<char>(b);
  if (b < 0x30) return;
  syntax_ = TSyntax::kText;  // final (or invalid) byte
  if (b >= 0x40) FinishCsi(b, out);
}

void TTermInputFilter::FinishCsi(unsigned char final, std::string& out) {
  if (csiIntermediate_ != 0) return;
  if (csiLeader_ == 0) {
    NoteQuery(final, out.size());
  } else if (csiLeader_ == '?' && (final == 'h' || final == 'l')) {
    FollowDecModes(final == 'h', out);
  }
}

// Marks the three status queries the terminal answers (one parameter each;
// "ESC[c" has one left out).
void TTermInputFilter::NoteQuery(unsigned char final, std::size_t at) {
  if (marks_ == nullptr || paramCount_ != 1) return;
  const int param = params_[0];
  TTermMarkKind kind;
  if (final == 'n' && param == kCursorReportParameter) {
    kind = TTermMarkKind::kCursorReport;
  } else if (final == 'n' && param == kStatusReportParameter) {
    kind = TTermMarkKind::kStatusReport;
  } else if (final == 'c' && param <= 0) {
    kind = TTermMarkKind::kDeviceAttributes;
  } else {
    return;
  }
  marks_->push_back({kind, at, at});
}

// Follows DEC private modes: origin mode (6), the column switch (3), the
// alternate screen of ?47 and the cursor saves of ?1048 and ?1049.
void TTermInputFilter::FollowDecModes(bool set, std::string& out) {
  for (int i = 0; i < paramCount_; ++i) {
    switch (params_[static_cast<std::size_t>(i)]) {
      case kOriginModeParameter:
        charsets_.originMode = set;
        break;
      case kColumnModeParameter:
        out += kColumnModeReset;
        break;
      case kOldAlternateScreenParameter:
        out += set ? "\x1b[?1047h" : "\x1b[?1047l";
        break;
      case kSaveCursorParameter:
      case kAlternateScreenSavingCursorParameter:
        if (set) {
          savedCharsets_ = charsets_;
        } else {
          RestoreCharsets(out);
        }
        break;
      default:
        break;
    }
  }
}

// Leading zeros are not kept (one "0" stands for all of them); beyond
// kMaxDigits significant digits the value saturates.
void TTermInputFilter::HoldDigit(unsigned char b) {
  if (heldDigits_.empty() && b == '0') {
    heldZero_ = true;
  } else if (static_cast<int>(heldDigits_.size()) < kMaxDigits) {
    heldDigits_ += static_cast<char>(b);
  } else {
    saturated_ = true;
  }
}

// Emits the held parameter and notes its value (-1 when left out).
void TTermInputFilter::EndParameter(std::string& out) {
  int value = -1;
  if (saturated_) {
    out += kSaturatedParameter;
    value = kSaturatedValue;
  } else if (!heldDigits_.empty()) {
    out += heldDigits_;
    value = std::stoi(heldDigits_);
  } else if (heldZero_) {
    out += '0';
    value = 0;
  }
  if (paramCount_ < static_cast<int>(params_.size()))
    params_[static_cast<std::size_t>(paramCount_++)] = value;
  DropParameter();
}

void TTermInputFilter::DropParameter() {
  heldDigits_.clear();
  heldZero_ = false;
  saturated_ = false;
}

void TTermInputFilter::CancelSequence(std::string& out) {
  DropParameter();
  out += static_cast<char>(kCan);
  syntax_ = TSyntax::kText;
}

}  // namespace vorlix
