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
//    16 parameters in a fixed array and does not check the bound;
//  - a parameter's digits are held until the parameter ends and passed on
//    without leading zeros ("0007" -> "7", "000" -> "0"); a value of more
//    than kMaxDigits significant digits, which would overflow libvterm's
//    arithmetic, saturates to kSaturatedParameter instead;
//  - a string command (OSC "ESC ]" or DCS "ESC P") ends normally at BEL or
//    "ESC \"; one still open at CR or LF is cancelled there, so a stray
//    "ESC ]" swallows at most the rest of its line.
// It also mends three VT100 behaviours libvterm 0.1.4 lacks, by following
// the character sets (G0/G1 designations, SO/SI) and origin mode:
//  - save cursor (ESC 7) saves them with the cursor, restore cursor (ESC 8)
//    restores them: after the ESC 8 the filter adds the sequences that set
//    them again (origin mode first, then ESC 8 once more, since setting
//    origin mode homes the cursor);
//  - 0x5F in the DEC special graphics set is a blank, not "_";
//  - switching between 80 and 132 columns (ESC[?3h / ESC[?3l) clears the
//    screen, resets the scroll region and homes the cursor; the grid itself
//    keeps its width.
// The syntax state carries over between chunks, like libvterm's own parser
// state, so a sequence split across chunks works.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vorlix {

class TTermInputFilter {
 public:
  // Shown for the bytes Windows-1252 leaves undefined.
  static constexpr char32_t kUndefinedByteGlyph = U'\uFFFD';
  // Most ';' or ':' in one control sequence (16 parameters).
  static constexpr int kMaxSeparators = 15;
  // Most significant digits in one parameter (values below 10^9 fit every
  // use); a longer value becomes kSaturatedParameter.
  static constexpr int kMaxDigits = 9;
  static constexpr const char* kSaturatedParameter = "999999999";
  // What the column-mode switch does besides its mode.
  static constexpr const char* kColumnModeReset = "\x1b[r\x1b[2J\x1b[H";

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

  // The state a VT100 saves with the cursor, besides what libvterm saves.
  struct TCharsets {
    char g0 = 'B';  // designations ('B' US ASCII, '0' DEC special graphics, ...)
    char g1 = 'B';
    bool shiftOut = false;  // SO: G1 is in use, else G0
    bool originMode = false;
  };

  void ConvertByte(unsigned char b, std::string& out);
  void ConvertControl(unsigned char b, std::string& out);
  void ConvertHighByte(unsigned char b, std::string& out);
  void FollowPrintable(unsigned char b, std::string& out);
  void EmitText(unsigned char b, std::string& out) const;
  void FollowEscape(unsigned char b, std::string& out);
  void FinishEscape(unsigned char final, std::string& out);
  void FollowCsiParameter(unsigned char b, std::string& out);
  void FollowCsiIntermediate(unsigned char b, std::string& out);
  void FinishCsi(unsigned char final, std::string& out);
  void HoldDigit(unsigned char b);
  void EndParameter(std::string& out);
  void DropParameter();
  void RestoreCharsets(std::string& out);
  void CancelSequence(std::string& out);
  bool InString() const { return syntax_ == TSyntax::kString || syntax_ == TSyntax::kStringEscape; }

  TSyntax syntax_ = TSyntax::kText;
  unsigned char escIntermediate_ = 0;  // first intermediate after ESC
  unsigned char csiLeader_ = 0;        // private leader ('?') of the control sequence
  unsigned char csiIntermediate_ = 0;
  int separators_ = 0;  // in the current control sequence
  // Parameter values of the current control sequence (-1: left out).
  std::array<int, kMaxSeparators + 1> params_{};
  int paramCount_ = 0;
  std::string heldDigits_;  // significant digits of the current parameter
  bool heldZero_ = false;   // it had leading zeros
  bool saturated_ = false;  // it has more than kMaxDigits significant digits
  TCharsets charsets_;
  TCharsets savedCharsets_;
};

}  // namespace vorlix
