// TTermModel: the VT100/ANSI terminal behind the console view, without any
// widget: received bytes in; screen, scrollback, caret, damage and the
// terminal's own output (typed keys, answers to queries) out.
//
// How it works: libvterm (parser -> state -> screen) does the emulation.
// It runs in UTF-8 mode and every received chunk passes TTermInputFilter
// first, so 8-bit text is Windows-1252, bytes 0x80-0x9F are never C1
// controls and the undefined bytes show as U+FFFD (see TTermInputFilter.h).
// Settings: line wrap on (text reaching the last column continues on the
// next row), no line feed added after a received CR, no local echo, no
// alternate screen, the ANSI colours of TTermPalette.h. Cells carry bold,
// underline, reverse video and blink; rows their DEC line size. Lines that scroll
// off the top of the full screen go to the scrollback (TTermScrollback);
// the oldest are dropped beyond its capacity.
//
// Two faults of libvterm 0.1.4 are kept away from it: a control sequence
// with more than 16 parameters (the filter cancels it) and REP before any
// character was printed (the model prints a blank at construction). Three
// VT100 behaviours it lacks are added by the filter: restore cursor brings
// back the character sets and origin mode, 0x5F of the graphics set is a
// blank, and the column switch clears the screen (see TTermInputFilter.h).
// Not restored: a wrap pending at the last column when the cursor was saved
// (libvterm does not expose it).
//
// Output: what the user types (characters as Windows-1252 bytes, cursor
// keys in the current cursor-key mode) is delivered to OnOutput, and
// nothing else. The terminal never answers the far side by itself: queries
// in received bytes (device attributes ESC[c and ESC[>c, status ESC[5n,
// cursor position ESC[6n, and their kind) are read and leave the screen as
// it was, but their answers are dropped. A box that floods queries and does
// not read would otherwise get the answers queued in front of the user's
// typing, or stall the writer.
//
// Row numbers: 0 .. Rows()-1 are the screen, top to bottom; -1 ..
// -ScrollbackSize() are the scrollback, -1 being the newest line.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "terminal/TTermCell.h"
#include "terminal/TTermInputFilter.h"
#include "terminal/TTermScrollback.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace vorlix {

struct TTermPos {
  int row = 0;
  int col = 0;
  bool operator==(const TTermPos&) const = default;
};

// Keys that send the terminal's cursor-key sequences: ESC [ A .. ESC [ D and
// ESC [ H, or ESC O A .. ESC O H while the far side has set application
// cursor mode (DECCKM); and back-tab (Shift+Tab), ESC [ Z.
enum class TTermKey { kUp, kDown, kRight, kLeft, kHome, kBackTab };

// What changed since the last TakeDamage().
struct TTermDamage {
  std::vector<bool> rows;  // per screen row: content or caret changed
  int scrolledLines = 0;   // lines that moved from the screen to the scrollback
  bool Any() const;
};

class TTermModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 21;
  static constexpr int kScrollbackLines = 10000;

  explicit TTermModel(int rows = kRows, int columns = kColumns,
                      int scrollbackLines = kScrollbackLines);
  ~TTermModel();
  TTermModel(const TTermModel&) = delete;
  TTermModel& operator=(const TTermModel&) = delete;

  // Bytes the terminal sends to the far side.
  std::function<void(const std::string& bytes)> OnOutput;

  // Interprets a received chunk of 8-bit bytes (may hold NUL; any chunking).
  void Feed(const std::string& chunk);
  void Feed(const char* data, std::size_t size);

  // Sends the key's cursor-key sequence through OnOutput.
  void SendKey(TTermKey key);
  // Sends the Windows-1252 byte of `c` through OnOutput; returns false (and
  // sends nothing) when the code page has no byte for it.
  bool SendChar(char32_t c);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int ScrollbackSize() const { return scrollback_.Size(); }
  int ScrollbackCapacity() const { return scrollback_.Capacity(); }
  // Scrollback lines dropped (oldest first) since construction.
  std::uint64_t ScrollbackDropped() const { return scrollback_.Dropped(); }

  // Cell of screen row `row` (0 .. Rows()-1), column `col`.
  TTermCell Cell(int row, int col) const;
  // Copies row `row` (screen or scrollback, see above) into `out`, which
  // holds at least Columns() cells.
  void CopyRow(int row, std::span<TTermCell> out) const;
  // How screen row `row` is painted (rows of the scrollback are normal).
  TTermLineSize LineSize(int row) const;
  // The characters of row `row` without trailing blanks.
  std::u32string RowText(int row) const;

  TTermPos Cursor() const;
  bool CursorVisible() const { return cursorVisible_; }

  // Returns what changed since the previous call and starts collecting anew.
  TTermDamage TakeDamage();

 private:
  struct TVTermHooks;  // libvterm's callbacks

  void SetPalette();
  void PrimeRepeat();
  void MarkRowDamaged(int row);
  void FlushOutput();

  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
  TTermInputFilter filter_;
  std::string converted_;  // reused buffer for the filter's output
  std::string pending_;    // typed output not yet handed to OnOutput
  bool feeding_ = false;   // received bytes are being read: output is an answer
  TTermScrollback scrollback_;
  std::vector<bool> damagedRows_;
  int scrolledLines_ = 0;
  int caretRow_ = 0;
  bool cursorVisible_ = true;
};

}  // namespace vorlix
