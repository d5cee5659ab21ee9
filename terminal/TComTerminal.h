// TComTerminal: the console view. It shows what the box writes (VT100/ANSI,
// 80 x 21, Windows-1252 text) and turns the user's keys into bytes for the
// box. It never touches the port: the window hands it received chunks
// (ReceiveChunk) and takes the bytes it wants sent (OnSendBytes), and
// decides itself whether they go out.
//
// How it works: a TTermModel does the emulation; the view only paints and
// forwards keys. Painting is batched: received chunks only feed the model
// and start a kRepaintIntervalMs timer; when it fires, the rows the model
// reports as damaged are repainted (the whole view after a scroll), so a
// burst at the line's full rate never stalls the window.
//
// Scrolling: the vertical scroll bar runs through the scrollback and the
// screen. While it is at the bottom the view follows new output. Once the
// user scrolls up, the view stays on the lines shown (also when the oldest
// scrollback lines are dropped) until the user scrolls back to the bottom
// or types a key, which brings the view back to the bottom.
//
// Keys while the view has focus: a typed character goes out as its
// Windows-1252 byte (characters the code page lacks are not sent); Enter
// sends "\r" only, Backspace "\x08", Tab "\t", Escape "\x1b"; the arrow keys
// and Home send the terminal's cursor-key sequences (normal or application
// cursor mode, as the box has set it). Shift+PageUp/PageDown scroll the
// view by a page. There is no local echo.
#pragma once

#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "terminal/TTermModel.h"
#include "terminal/TTermPainter.h"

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

  explicit TComTerminal(QWidget* parent = nullptr);
  ~TComTerminal() override;

  // Raised for every received chunk, before the chunk is interpreted and
  // displayed; `str` is the unchanged 8-bit chunk.
  std::function<void(TComTerminal* sender, const std::string& str)> OnStrRecieved;
  // Bytes the terminal sends to the box: typed keys (Windows-1252 bytes)
  // and answers to the box's queries.
  std::function<void(const std::string& bytes)> OnSendBytes;

  // Takes a chunk the port received: raises OnStrRecieved(this, chunk)
  // first, then feeds the unchanged chunk to the model and schedules a
  // repaint.
  void ReceiveChunk(const std::string& chunk);

  const TTermModel& Model() const { return model_; }

  // True while the view follows new output (scroll bar at the bottom).
  bool FollowsOutput() const { return followOutput_; }
  // Size of one character cell in pixels.
  QSize CellSize() const { return {painter_.CellWidth(), painter_.CellHeight()}; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyDamage();
  void UpdateDamagedRows(const TTermDamage& damage);
  void UpdateScrollBars(std::uint64_t droppedLines);
  void OnVerticalScroll();
  void ScrollToBottom();
  void SendText(const QString& text);
  bool ScrollByKey(const QKeyEvent& event);
  int VisibleRows() const;
  int MaxTopLine() const;
  int TopLine() const;

  TTermModel model_;
  TTermPainter painter_;
  QTimer repaintTimer_;
  std::vector<TTermCell> rowBuffer_;
  std::uint64_t droppedSeen_ = 0;
  bool followOutput_ = true;
  bool adjustingScroll_ = false;
};

}  // namespace vorlix
