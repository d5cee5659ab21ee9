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
// It also makes the alternate screen work as xterm's: ESC[?47h / ESC[?47l,
// which libvterm 0.1.4 does not know, are followed by ESC[?1047h / l (the
// alternate screen is blank whenever it is entered; xterm keeps what ?47
// left there, which programs clear before they leave), and ESC[?1048h and
// ESC[?1049h save the character sets and origin mode as ESC 7 does, their
// l forms restore them as ESC 8 does. A full reset (ESC c) also leaves the
// alternate screen.
//
// Marks: while converting, the filter can list the places in its output the
// model has to act on (TTermMark): each run of printable characters (the
// model follows where text wraps at a row's end) and, just after its final
// byte, each of the three status queries the terminal answers: cursor
// position ESC[6n, device status ESC[5n and primary device attributes
// ESC[c / ESC[0c. No other query is marked (ESC[>c, ESC[?6n, mode and
// setting requests, ...).
//
// The syntax state carries over between chunks, like libvterm's own parser
// state, so a sequence split across chunks works.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace vorlix {

enum class TTermMarkKind : unsigned char {
  kText,              // a run of printable characters
  kCursorReport,      // ESC[6n
  kStatusReport,      // ESC[5n
  kDeviceAttributes,  // ESC[c, ESC[0c
};

// A place in the filter's output: for kText the run's bytes [begin, end),
// for a query the offset just after its final byte (begin == end).
struct TTermMark {
  TTermMarkKind kind = TTermMarkKind::kText;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TTermMark&) const = default;
};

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
  // Follows a full reset (ESC c): libvterm 0.1.4 resets on the screen in
  // use and leaves the alternate screen only in its modes; this leaves it
  // and resets once more, on the normal screen, as xterm's reset does.
  static constexpr const char* kFullResetFromAlternateScreen =
      "\x1b[?1047l\x1b"
      "c";

  // Appends the converted form of `size` bytes at `data` to `out`; when
  // `marks` is given, appends the marks of that output to it (offsets in
  // `out`).
  void Convert(const char* data, std::size_t size, std::string& out,
               std::vector<TTermMark>* marks = nullptr);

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
  void EmitText(unsigned char b, std::string& out);
  void FollowEscape(unsigned char b, std::string& out);
  void FinishEscape(unsigned char final, std::string& out);
  void FollowCsiParameter(unsigned char b, std::string& out);
  void FollowCsiIntermediate(unsigned char b, std::string& out);
  void FinishCsi(unsigned char final, std::string& out);
  void NoteQuery(unsigned char final, std::size_t at);
  void FollowDecModes(bool set, std::string& out);
  void NoteText(std::size_t begin, std::size_t end);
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
  std::vector<TTermMark>* marks_ = nullptr;  // during Convert, when asked for
};

}  // namespace vorlix
