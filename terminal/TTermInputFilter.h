// TTermInputFilter: turns the box's 8-bit console bytes into the UTF-8
// stream the terminal model's libvterm reads.
//
// How it works: libvterm runs in UTF-8 mode, so no received byte is ever
// stripped to 7 bits or taken as a C1 control. Each byte is converted here:
//  - 0x20-0x7E and every byte 0x80-0xFF that Windows-1252 defines become
//    that character (0xE4 -> "ä", 0x80 -> "€");
//  - the five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) become
//    kUndefinedByteGlyph (U+FFFD), a visible mark, never a C1 control;
//  - C0 controls, ESC and DEL pass unchanged (NUL and DEL are ignored by the
//    parser, as on a VT100).
// The filter follows the escape-sequence syntax just far enough that line
// noise cannot blank the console:
//  - a character >= 0x80 inside an escape or control sequence cancels that
//    sequence (a CAN goes before it): the character shows, and the text
//    after it is not eaten as part of a broken sequence;
//  - a control sequence with more than kMaxSeparators parameter separators
//    (';' or ':') is cancelled before the one too many: libvterm 0.1.4 keeps
//    16 parameters in a fixed array and does not check the bound; likewise
//    a parameter longer than kMaxDigits digits, which would overflow
//    libvterm's arithmetic;
//  - a string command (OSC "ESC ]" or DCS "ESC P") ends normally at BEL or
//    "ESC \"; one still open at CR or LF is cancelled there, so a stray
//    "ESC ]" swallows at most the rest of its line.
// The syntax state carries over between chunks, like libvterm's own parser
// state, so a sequence split across chunks works.
#pragma once

#include <cstddef>
#include <string>

namespace vorlix {

class TTermInputFilter {
 public:
  // Shown for the bytes Windows-1252 leaves undefined.
  static constexpr char32_t kUndefinedByteGlyph = U'\uFFFD';
  // Most ';' or ':' in one control sequence (16 parameters).
  static constexpr int kMaxSeparators = 15;
  // Most digits in one parameter (values below 10^9 fit every use).
  static constexpr int kMaxDigits = 9;

  // Appends the converted form of `size` bytes at `data` to `out`.
  void Convert(const char* data, std::size_t size, std::string& out);

 private:
  // libvterm's parser states, followed byte by byte.
  enum class TSyntax {
    kText,             // plain text
    kEscape,           // after ESC (and any intermediates 0x20-0x2F)
    kCsiLeader,        // after ESC [, private leader bytes 0x3C-0x3F
    kCsiParameters,    // digits and separators
    kCsiIntermediate,  // intermediates 0x20-0x2F before the final byte
    kString,           // inside OSC or DCS until BEL or ESC backslash
    kStringEscape,     // ESC seen inside a string command
  };

  void ConvertByte(unsigned char b, std::string& out);
  void ConvertControl(unsigned char b, std::string& out);
  void ConvertHighByte(unsigned char b, std::string& out);
  void FollowPrintable(unsigned char b, std::string& out);
  void FollowEscape(unsigned char b);
  void FollowCsiParameter(unsigned char b, std::string& out);
  void CancelSequence(std::string& out);
  bool InString() const { return syntax_ == TSyntax::kString || syntax_ == TSyntax::kStringEscape; }

  TSyntax syntax_ = TSyntax::kText;
  int separators_ = 0;  // in the current control sequence
  int digits_ = 0;      // in its current parameter
};

}  // namespace vorlix
