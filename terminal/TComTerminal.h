// TComTerminal: the console view. It shows what the box writes (VT100/ANSI,
// 80 x 21, Windows-1252 text) and turns the user's keys into bytes for the
// box. It never touches the port: the window hands it received chunks
// (ReceiveChunk) and takes the bytes it wants sent (OnSendBytes for what
// the user types, OnAnswer for the answers to the box's status queries),
// and decides itself whether they go out.
//
// Its parts: the widget takes the events and paints; what it does with
// them is in units of their own, all but the last two without widgets:
// the emulation (TTermModel), the received bytes' way into it
// (TTermIntake), what the mouse selected (TTermSelection), the bytes a
// paste becomes (TTermPaste), the key table (TTermKeys), and the painting
// of rows (TTermPainter, with TTermGlyphs). The clipboard is clipboard/'s
// (TClipboardReader, TClipboardWriter).
//
// How it works: a TTermModel does the emulation; the view only paints and
// forwards keys. A received chunk goes to OnStrRecieved at once, whole;
// the model then takes it in slices of kDisplaySliceBytes for at most
// kDisplayBudgetMs of work per event pass (at least one slice), and what is
// left waits for the next pass (a zero timer), behind any chunk still
// waiting, so a flood of costly sequences never blocks the window long.
// When more than kDisplayBacklogBytes wait, the view skips to the newest
// output behind a line saying how many bytes it left out (TTermIntake.h);
// the log (OnStrRecieved) has them all. What waits is dropped with the
// view. Painting is batched: feeding the
// model only starts a kRepaintIntervalMs timer; when it fires, the rows the
// model reports as damaged are repainted (the whole view after a scroll),
// so a burst at the line's full rate never stalls the window.
//
// Scrolling: the vertical scroll bar runs through the scrollback and the
// screen. While it is at the bottom the view follows new output. Once the
// user scrolls up, the view stays on the lines shown (also when the oldest
// scrollback lines are dropped) until the user scrolls back to the bottom
// or types a key, which brings the view back to the bottom.
//
// All 80 columns are in sight: the text area is the view's whole width
// (80 cells of 7 pixels fill the design's 560). The vertical scroll bar
// lies over the text's right edge only while it is used: it shows when
// the mouse pointer comes to that edge (within the bar's width) without
// a button held, and goes when the pointer moves back into the text or
// leaves the view, unless its slider is being dragged. The mouse wheel and
// Shift+PageUp/PageDown scroll without it. The horizontal scroll bar stays
// below the text, where the 21 rows leave room; with every column in sight
// it has nothing to scroll.
//
// Keys while the view has focus (the table is TTermKeys.h): a typed
// character goes out as its Windows-1252 byte (characters the code page
// lacks are not sent); Enter sends "\r" only, Backspace "\x08", Tab "\t",
// Shift+Tab "\x1b[Z", Escape "\x1b"; the arrow keys, Home, End, Insert,
// Delete, Page Up, Page Down and F1-F12 send the sequences xterm sends
// (the cursor keys and Home/End in the cursor-key mode the box has set;
// TTermModel.h); Alt puts an ESC before a character. Shift+PageUp/PageDown
// scroll the view by a page. There is no local echo. Tab stays a key for
// the box; Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next and
// previous control instead. Before a key or a paste does anything, MaySend
// is asked; when it says no, nothing is read or sent.
//
// Copy and paste, as in other terminals: dragging with the left button
// selects, a double click selects a word (a run of characters other than
// blanks and kWordDelimiters), a triple click the whole line (the rules are
// TTermSelection's); the selection shows in reverse video and its text
// goes to the X primary selection where the platform has one. Ctrl+Shift+C
// copies the selection to the clipboard (TClipboardWriter); when the
// clipboard cannot take it (another program keeps it locked, on Windows)
// OnCopyRefused gets the clipboard's error text, for the owner to show,
// and the clipboard keeps what it held. Ctrl+Shift+V and Shift+Insert
// paste the clipboard, a middle click the primary selection: pasted text
// goes out through OnSendBytes as typed text would (Windows-1252 bytes,
// characters the code page lacks left out, every line end "\r\n", "\n" or
// "\r" as one "\r"; TTermPaste.h), in one piece. A text longer than
// kMaxPasteChars is refused as a whole: nothing is sent and OnPasteRefused
// gets kPasteTooLongText, for the owner to show.
// The clipboard is read without blocking the window (TClipboardReader): the
// view asks, and the paste happens when the answer comes, within
// kClipboardDeadlineMs on X11 and Windows. MaySend is asked before the read
// and again when the answer comes (an image transfer may have begun
// meanwhile; then nothing is sent). An owner that gives no answer in time
// is refused with kPasteNoAnswerText, a clipboard over kClipboardCapBytes
// with kPasteTooLongText without being read whole. A paste while another
// waits for its answer is ignored; the view goes without waiting for one.
// Selecting sends nothing and changes nothing received.
//
// Attributes: bold, underline, reverse video and blink (shown steadily, in
// italics: a view that blinks would change under the user's eyes and
// between two renders), DEC double-width and double-height lines; every
// cell's text keeps at least 4.5:1 contrast against its background (see
// TTermPainter.h).
#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "clipboard/TClipboardReader.h"
#include "clipboard/TClipboardWriter.h"
#include "terminal/TTermIntake.h"
#include "terminal/TTermKeys.h"
#include "terminal/TTermModel.h"
#include "terminal/TTermModelLines.h"
#include "terminal/TTermPainter.h"
#include "terminal/TTermSelection.h"

namespace vorlix {

class TComTerminal : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 21;
  static constexpr const char* kFontName = "Courier New";
  // Stands in where the system lacks kFontName (its metric twin).
  static constexpr const char* kFontStandIn = "Liberation Mono";
  static constexpr int kFontPixelSize = 11;
  static constexpr int kRepaintIntervalMs = 20;
  // Received bytes are interpreted in slices of this size, for at most
  // kDisplayBudgetMs per event pass (TTermIntake.h).
  static constexpr std::size_t kDisplaySliceBytes = TTermIntake::kSliceBytes;
  static constexpr int kDisplayBudgetMs = TTermIntake::kBudgetMs;
  // Interpreted bytes are dropped from the waiting queue beyond this.
  static constexpr std::size_t kQueueCompactBytes = TTermIntake::kCompactBytes;
  // Most bytes that wait to be shown; beyond, the view skips to the newest.
  static constexpr std::size_t kDisplayBacklogBytes = TTermIntake::kBacklogBytes;
  // Longest text a paste sends (under 6 s on the line at 115200 baud); a
  // longer one is refused whole, before it is converted or sent.
  static constexpr qsizetype kMaxPasteChars = static_cast<qsizetype>(vorlix::kMaxPasteChars);
  static constexpr const char* kPasteTooLongText =
      "Der Text in der Zwischenablage ist zu lang zum Einfügen: höchstens 65536 "
      "Zeichen";
  // The clipboard's owner gave no answer within kClipboardDeadlineMs.
  static constexpr const char* kPasteNoAnswerText =
      "Die Zwischenablage antwortet nicht: nichts eingefügt";
  // Characters that end a word for a double click, besides blanks.
  static constexpr const char32_t* kWordDelimiters = TTermSelection::kWordDelimiters;

  explicit TComTerminal(QWidget* parent = nullptr);
  ~TComTerminal() override;

  // Raised for every received chunk, before the chunk is interpreted and
  // displayed; `str` is the unchanged 8-bit chunk.
  std::function<void(TComTerminal* sender, const std::string& str)> OnStrRecieved;
  // Bytes the terminal sends to the box: typed keys and pasted text
  // (Windows-1252 bytes).
  std::function<void(const std::string& bytes)> OnSendBytes;
  // Answers to the box's status queries (TTermModel.h): bytes the box
  // asked for, never mixed with typed ones. MaySend is not asked (the user
  // did nothing): the owner decides whether they go out, and drops them
  // quietly when not.
  std::function<void(const std::string& bytes)> OnAnswer;
  // Asked before a key that would send or a paste does anything (the
  // clipboard is not even read): false refuses it, and the owner tells the
  // user why. Unset: everything may be sent.
  std::function<bool()> MaySend;
  // Raised with the final (German) text when a paste is refused for its
  // size or because the clipboard gave no answer; the owner shows it.
  std::function<void(const QString& message)> OnPasteRefused;
  // Raised with the clipboard's error text (EClipboardException) when a
  // copy cannot reach the clipboard; the owner shows it. The error never
  // unwinds through Qt's event handling.
  std::function<void(const QString& message)> OnCopyRefused;
  // Milliseconds from any fixed point; the display's time budget is
  // measured with it. Tests set it to make the slicing deterministic.
  std::function<std::int64_t()> WorkClock;

  // Takes a chunk the port received: raises OnStrRecieved(this, chunk)
  // first, then feeds the unchanged chunk to the model (in time-bounded
  // slices, see above) and schedules a repaint.
  void ReceiveChunk(const std::string& chunk);
  // True while received bytes wait to be interpreted.
  bool DisplayPending() const { return intake_.Pending(); }
  // Interprets every waiting byte now and asks for the repaint of what
  // changed, without waiting for the timers (benchmarks and tests, so a
  // render does not depend on the clock).
  void FlushDisplay();

  const TTermModel& Model() const { return model_; }

  // True while the view follows new output (scroll bar at the bottom).
  bool FollowsOutput() const { return followOutput_; }
  // Size of one character cell in pixels.
  QSize CellSize() const { return {painter_.CellWidth(), painter_.CellHeight()}; }
  // The vertical scroll bar the user sees, over the text's right edge while
  // in use (see above); it moves with verticalScrollBar().
  QScrollBar* OverlayScrollBar() const { return overlayBar_; }
  // The painter the view draws with (what colours it paints a cell in,
  // what it keeps).
  const TTermPainter& Painter() const { return painter_; }

  // The selected text (lines joined by "\n", trailing blanks cut), or "".
  QString SelectedText() const;
  // The selection's first and last cell (both selected; lines counted from
  // the first line ever received), or nothing.
  std::optional<std::pair<TTermSelectionPos, TTermSelectionPos>> SelectionRange() const {
    return selection_.Range();
  }
  // Sends `text` as pasted (see above).
  void Paste(const QString& text);
  // The reader pastes take the clipboard from; made by MakeClipboardReader
  // on the first paste unless set before (tests set a fake). Setting it
  // gives a pending read up.
  void SetClipboardReader(std::unique_ptr<TClipboardReader> reader);
  // True while a paste waits for the clipboard's answer.
  bool PastePending() const { return pastePending_; }
  // The writer copies go through; made by MakeClipboardWriter on the first
  // copy unless set before (tests set a fake).
  void SetClipboardWriter(std::unique_ptr<TClipboardWriter> writer);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void DisplayQueued();
  void ScheduleRepaint();
  bool SendAllowed() const { return !MaySend || MaySend(); }
  bool ActOnKey(const TTermKeyPress& press);
  void SendKey(const TTermKeyPress& press);
  void SendText(const QString& text, bool alt = false);
  TClipboardReader& ClipboardReader();
  void PasteFrom(TClipboardSource source);
  void TakeClipboardAnswer(const TClipboardAnswer& answer);
  void SendPasted(const QString& text);
  void CopySelection(TClipboardSource target);
  bool TripleClick(TTermSelectionPos at, std::uint64_t timestamp) const;
  void SelectWordOrLine(TTermSelectionPos at, bool wholeLine);
  void ApplyDamage();
  void UpdateDamagedRows(const TTermDamage& damage);
  void UpdateScrollBars(std::uint64_t droppedLines);
  void SetUpOverlayScrollBar();
  void PlaceOverlayScrollBar();
  void ShowOverlayScrollBar(bool show);
  void OnVerticalScroll();
  void ScrollToBottom();
  TTermSelectionPos CellAt(QPoint viewportPos) const;
  int VisibleRows() const;
  int MaxTopLine() const;
  int TopLine() const;

  TTermModel model_;
  TTermModelLines lines_{model_};  // the model's rows as the selection numbers them
  TTermPainter painter_;
  QTimer repaintTimer_;
  TTermIntake intake_{model_, [this] { return WorkClock(); }};
  QTimer displayTimer_;  // zero interval: the next event pass
  std::vector<TTermCell> rowBuffer_;
  std::uint64_t droppedSeen_ = 0;
  bool followOutput_ = true;
  bool adjustingScroll_ = false;
  QScrollBar* overlayBar_ = nullptr;  // owned by the viewport
  TTermSelection selection_;
  // The last double click, to tell a triple click (Qt reports none).
  TTermSelectionPos doubleClickAt_;
  std::uint64_t doubleClickTime_ = 0;  // event timestamp, ms
  bool doubleClicked_ = false;
  std::unique_ptr<TClipboardReader> clipboardReader_;
  std::unique_ptr<TClipboardWriter> clipboardWriter_;
  bool pastePending_ = false;
};

}  // namespace vorlix
