// TTermModel: the VT100/ANSI terminal behind the console view, without any
// widget: received bytes in; screen, scrollback, caret, damage and the
// terminal's own output (typed keys, answers to queries) out.
//
// How it works: libvterm (parser -> state -> screen) does the emulation.
// It runs in UTF-8 mode and every received chunk passes TTermInputFilter
// first, so 8-bit text is Windows-1252, bytes 0x80-0x9F are never C1
// controls and the undefined bytes show as U+FFFD (see TTermInputFilter.h).
// Settings: line wrap on (text reaching the last column continues on the
// next row), no line feed added after a received CR, no local echo, the
// ANSI colours of TTermPalette.h. Cells carry bold, underline, reverse video
// and blink; rows their DEC line size. Lines that scroll off the top of the
// full screen go to the scrollback (TTermScrollback); the oldest are dropped
// beyond its capacity.
//
// The alternate screen (ESC[?1049h / l, ESC[?1047h / l, ESC[?47h / l), as
// xterm has it: full-screen programs draw there, and when they leave, the
// normal screen shows again as they found it (with ?1049 the cursor too).
// The alternate screen is blank when entered and has no scrollback: lines
// scrolled off its top are not kept.
//
// Wrapped rows: the model knows which rows continue the row above them
// because text wrapped onto them (IsContinuation), on the screen and in the
// scrollback, so a copy can join them again. A row is marked when the text
// printed at the last column of the row above goes on at its start; the
// mark moves with the row when it scrolls (into the scrollback too) and is
// cleared when the end of the row above or the whole row is erased (EL,
// ED, ECH, a reset, ...) or when the row scrolls in blank. The model feeds
// text to libvterm in pieces to see each wrap: a run of text in one piece
// up to the last column, then character by character there.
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
// Output, in two kinds, both 7-bit sequences whatever the far side set:
//  - OnOutput: what the user types. Characters as Windows-1252 bytes (with
//    Alt, after an ESC); the keys of TTermKey as xterm sends them, the
//    cursor keys and Home/End in the cursor-key mode the far side has set.
//  - OnAnswer: the answers to the three status queries of a VT100, and
//    nothing else: cursor position ESC[6n -> ESC[row;colR (row and column
//    from 1; in origin mode counted from the scroll region's top-left
//    corner), device status ESC[5n -> ESC[0n (ready, no fault), primary
//    device attributes ESC[c or ESC[0c -> kDeviceAttributesAnswer. Each
//    answer is made when the query is read, so it tells where the cursor
//    was then (after the text before the query, wraps included). Every
//    other query (ESC[>c, ESC[?6n, DECRQM, DECRQSS, ...) is read and left
//    unanswered; libvterm's own answers are never passed on. What the owner
//    does with an answer (when it may go to the far side at all) is its
//    concern: the model only tells the answers apart from the typing.
//
// Row numbers: 0 .. Rows()-1 are the screen, top to bottom; -1 ..
// -ScrollbackSize() are the scrollback, -1 being the newest line.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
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

// Keys that send the terminal's own sequences, as xterm sends them:
//  - the cursor keys and Home/End: ESC [ A .. D, ESC [ H, ESC [ F, or
//    ESC O A .. D, ESC O H, ESC O F while the far side has set application
//    cursor mode (DECCKM);
//  - Insert ESC [ 2 ~, Delete ESC [ 3 ~, Page Up ESC [ 5 ~, Page Down
//    ESC [ 6 ~; F1-F4 ESC O P .. S, F5-F12 ESC [ 15 ~, 17 ~ .. 21 ~, 23 ~,
//    24 ~;
//  - back-tab (Shift+Tab), ESC [ Z.
// With Alt, xterm's modified forms: ESC [ 1 ; 3 A, ESC [ 3 ; 3 ~,
// ESC [ 1 ; 3 P, ... (back-tab has none: it is sent as without Alt).
enum class TTermKey {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kBackTab,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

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
  // A VT100 with the advanced video option, as xterm and libvterm answer
  // for a VT100: the emulation the view is set to, with the attributes it
  // shows (bold, underline, blink, reverse video).
  static constexpr const char* kDeviceAttributesAnswer = "\x1b[?1;2c";
  static constexpr const char* kStatusAnswer = "\x1b[0n";  // ready, no fault

  explicit TTermModel(int rows = kRows, int columns = kColumns,
                      int scrollbackLines = kScrollbackLines);
  ~TTermModel();
  TTermModel(const TTermModel&) = delete;
  TTermModel& operator=(const TTermModel&) = delete;

  // What the user typed, for the far side (see above).
  std::function<void(const std::string& bytes)> OnOutput;
  // Answers to the far side's status queries (see above): called once at
  // the end of each Feed that read any, with all of them in order.
  std::function<void(const std::string& bytes)> OnAnswer;

  // Interprets a received chunk of 8-bit bytes (may hold NUL; any chunking).
  void Feed(const std::string& chunk);
  void Feed(const char* data, std::size_t size);

  // Sends the key's sequence through OnOutput (see TTermKey).
  void SendKey(TTermKey key, bool alt = false);
  // Sends the Windows-1252 byte of `c` through OnOutput, after an ESC with
  // Alt; returns false (and sends nothing) when the code page has no byte
  // for it.
  bool SendChar(char32_t c, bool alt = false);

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
  // Row `row` (screen or scrollback) continues the row above it: text
  // wrapped onto it from there (see above).
  bool IsContinuation(int row) const;
  // The alternate screen is shown.
  bool AlternateScreen() const { return alternateScreen_; }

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
  void FlushAnswers();
  void Write(std::size_t begin, std::size_t end);
  void WriteText(std::size_t begin, std::size_t end);
  std::size_t WriteUpToLastColumn(std::size_t begin, std::size_t end);
  void NoteWrap(TTermPos before, std::uint64_t movesBefore);
  void Answer(TTermMarkKind query);
  std::string CursorReport();
  std::string AskEmulator(std::string_view query);
  int RowWidth(int row) const;
  void BreakContinuations(int startRow, int endRow, int startCol, int endCol);
  void ResolveScreenDamage();
  void MoveContinuations(int destRow, int srcRow, int rows);
  void SwitchScreen(bool alternate);

  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  VTermScreen* screen_ = nullptr;
  TTermInputFilter filter_;
  std::string converted_;             // reused buffer for the filter's output
  std::vector<TTermMark> marks_;      // the filter's marks in converted_
  std::string pending_;               // typed output not yet handed to OnOutput
  std::string answers_;               // answers not yet handed to OnAnswer
  std::string captured_;              // libvterm's answer to the model's own query
  bool capturing_ = false;            // the model asks libvterm: its output goes to captured_
  bool writingText_ = false;          // a run of text is written: damage is no erase
  bool screenDamagePending_ = false;  // whole-screen damage not yet told from an erase
  TTermScrollback scrollback_;
  std::vector<bool> continuation_;        // per screen row (see IsContinuation)
  std::vector<bool> normalContinuation_;  // the normal screen's, while the alternate one shows
  bool alternateScreen_ = false;
  int pushedSinceMove_ = 0;     // rows pushed to the scrollback by the scroll under way
  std::uint64_t rowMoves_ = 0;  // scrolls of whole rows so far
  std::vector<bool> damagedRows_;
  int scrolledLines_ = 0;
  int caretRow_ = 0;
  bool cursorVisible_ = true;
};

}  // namespace vorlix
