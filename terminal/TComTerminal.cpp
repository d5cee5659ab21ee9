#include "terminal/TComTerminal.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <chrono>
#include <optional>

#include "terminal/TComTerminalAccessible.h"
#include "text/Cp1252.h"

namespace vorlix {

namespace {

// The design's font where the system has it; otherwise its stand-in (on
// Linux fontconfig maps it anyway; a Windows font list, as under Wine, does
// not).
QFont TerminalFont() {
  const QString family = QString::fromLatin1(TComTerminal::kFontName);
  if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
    QFont::insertSubstitution(family, QString::fromLatin1(TComTerminal::kFontStandIn));
  }
  QFont font(family);
  font.setPixelSize(TComTerminal::kFontPixelSize);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setKerning(false);
  // Full hinting gives whole-pixel advances, so the grid stays crisp.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

std::optional<TTermKey> CursorKey(int key) {
  switch (key) {
    case Qt::Key_Up:
      return TTermKey::kUp;
    case Qt::Key_Down:
      return TTermKey::kDown;
    case Qt::Key_Right:
      return TTermKey::kRight;
    case Qt::Key_Left:
      return TTermKey::kLeft;
    case Qt::Key_Home:
      return TTermKey::kHome;
    case Qt::Key_Backtab:  // Shift+Tab
      return TTermKey::kBackTab;
    default:
      return std::nullopt;
  }
}

// Keys whose byte does not depend on the platform's key text.
std::optional<char32_t> ControlKeyChar(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return U'\r';
    case Qt::Key_Backspace:
      return U'\x08';
    case Qt::Key_Tab:
      return U'\t';
    case Qt::Key_Escape:
      return U'\x1b';
    default:
      return std::nullopt;
  }
}

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsWordChar(char32_t c) {
  if (c == U' ') return false;
  for (const char32_t* d = TComTerminal::kWordDelimiters; *d != 0; ++d)
    if (*d == c) return false;
  return true;
}

}  // namespace

TComTerminal::TComTerminal(QWidget* parent)
    : QAbstractScrollArea(parent),
      model_(kRows, kColumns),
      painter_(TerminalFont()),
      rowBuffer_(static_cast<std::size_t>(kColumns)) {
  setFont(TerminalFont());
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  model_.OnOutput = [this](const std::string& bytes) {
    if (OnSendBytes) OnSendBytes(bytes);
  };
  repaintTimer_.setSingleShot(true);
  repaintTimer_.setInterval(kRepaintIntervalMs);
  connect(&repaintTimer_, &QTimer::timeout, this, &TComTerminal::ApplyDamage);
  displayTimer_.setSingleShot(true);
  displayTimer_.setInterval(0);
  connect(&displayTimer_, &QTimer::timeout, this, &TComTerminal::DisplayQueued);
  WorkClock = &SteadyMilliseconds;
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TComTerminal::OnVerticalScroll);
  UpdateScrollBars(0);
  InstallTerminalAccessibility();
}

TComTerminal::~TComTerminal() = default;

void TComTerminal::ReceiveChunk(const std::string& chunk) {
  if (OnStrRecieved) OnStrRecieved(this, chunk);
  if (DisplayPending()) {
    queued_ += chunk;  // behind what still waits
    return;
  }
  const std::size_t done = FeedWithinBudget(chunk.data(), chunk.size());
  if (done < chunk.size()) {
    queued_.assign(chunk, done);
    queuedDone_ = 0;
    displayTimer_.start();
  }
  ScheduleRepaint();
}

// Feeds whole slices until `size` bytes are fed or the budget is spent
// (at least one slice); returns the bytes fed.
std::size_t TComTerminal::FeedWithinBudget(const char* data, std::size_t size) {
  if (size <= kDisplaySliceBytes) {  // one slice: no need to ask the clock
    model_.Feed(data, size);
    return size;
  }
  const std::int64_t start = WorkClock();
  std::size_t done = 0;
  do {
    const std::size_t slice = std::min(kDisplaySliceBytes, size - done);
    model_.Feed(data + done, slice);
    done += slice;
  } while (done < size && WorkClock() - start < kDisplayBudgetMs);
  return done;
}

// Runs on the zero timer: the next budget's worth of waiting bytes. What
// is done is dropped from the queue once it is large, so a long flood does
// not keep every byte it brought.
void TComTerminal::DisplayQueued() {
  queuedDone_ += FeedWithinBudget(queued_.data() + queuedDone_, queued_.size() - queuedDone_);
  if (!DisplayPending()) {
    queued_.clear();
    queuedDone_ = 0;
  } else {
    if (queuedDone_ >= kQueueCompactBytes) {
      queued_.erase(0, queuedDone_);
      queuedDone_ = 0;
    }
    displayTimer_.start();
  }
  ScheduleRepaint();
}

void TComTerminal::FlushDisplay() {
  if (DisplayPending()) model_.Feed(queued_.data() + queuedDone_, queued_.size() - queuedDone_);
  queued_.clear();
  queuedDone_ = 0;
  displayTimer_.stop();
  repaintTimer_.stop();
  ApplyDamage();
}

void TComTerminal::ScheduleRepaint() {
  if (!repaintTimer_.isActive()) repaintTimer_.start();
}

QSize TComTerminal::sizeHint() const {
  return {kColumns * painter_.CellWidth() + verticalScrollBar()->sizeHint().width(),
          kRows * painter_.CellHeight() + horizontalScrollBar()->sizeHint().height()};
}

// Runs on the repaint timer: brings the scroll bars up to date and asks
// for a repaint of what changed since the last time.
void TComTerminal::ApplyDamage() {
  const TTermDamage damage = model_.TakeDamage();
  const std::uint64_t dropped = model_.ScrollbackDropped() - droppedSeen_;
  droppedSeen_ = model_.ScrollbackDropped();
  UpdateScrollBars(dropped);
  if (damage.scrolledLines > 0 || dropped > 0) {
    viewport()->update();
  } else {
    UpdateDamagedRows(damage);
  }
  if (damage.Any()) ScreenShown(this, damage.scrolledLines);  // for assistive technology
}

void TComTerminal::UpdateDamagedRows(const TTermDamage& damage) {
  const int firstScreenLine = model_.ScrollbackSize() - TopLine();  // viewport row of screen row 0
  for (int row = 0; row < static_cast<int>(damage.rows.size()); ++row) {
    if (!damage.rows[static_cast<std::size_t>(row)]) continue;
    const int viewRow = firstScreenLine + row;
    if (viewRow < 0 || viewRow > VisibleRows()) continue;
    viewport()->update(0, viewRow * painter_.CellHeight(), viewport()->width(),
                       painter_.CellHeight());
  }
}

// Keeps the vertical bar on the bottom while following; otherwise keeps it
// on the same lines, moving it up by the lines dropped from the scrollback.
void TComTerminal::UpdateScrollBars(std::uint64_t droppedLines) {
  adjustingScroll_ = true;
  QScrollBar* vertical = verticalScrollBar();
  const int maxTop = MaxTopLine();
  const long long kept =
      static_cast<long long>(vertical->value()) -
      static_cast<long long>(std::min<std::uint64_t>(droppedLines, maxTop + 1ULL));
  vertical->setRange(0, maxTop);
  vertical->setPageStep(VisibleRows());
  vertical->setSingleStep(1);
  vertical->setValue(followOutput_ ? maxTop : static_cast<int>(std::max(0LL, kept)));
  QScrollBar* horizontal = horizontalScrollBar();
  const int contentWidth = model_.Columns() * painter_.CellWidth();
  horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(painter_.CellWidth());
  adjustingScroll_ = false;
}

void TComTerminal::OnVerticalScroll() {
  if (!adjustingScroll_) followOutput_ = verticalScrollBar()->value() >= MaxTopLine();
}

void TComTerminal::ScrollToBottom() {
  if (followOutput_) return;
  followOutput_ = true;
  UpdateScrollBars(0);
  viewport()->update();
}

int TComTerminal::VisibleRows() const {
  return std::max(1, viewport()->height() / painter_.CellHeight());
}

// Lines are numbered from the oldest scrollback line (0) to the last
// screen row (ScrollbackSize() + Rows() - 1).
int TComTerminal::MaxTopLine() const {
  return std::max(0, model_.ScrollbackSize() + model_.Rows() - VisibleRows());
}

// Taken from the model while following, so a paint between two timer ticks
// already shows the newest output at the bottom.
int TComTerminal::TopLine() const {
  if (followOutput_) return MaxTopLine();
  return std::min(verticalScrollBar()->value(), MaxTopLine());
}

void TComTerminal::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, QColor(255, 255, 255));
  const int cellHeight = painter_.CellHeight();
  const int screenStart = model_.ScrollbackSize();
  const TTermPos cursor = model_.Cursor();
  const TTermCaret caret = !model_.CursorVisible() ? TTermCaret::kNone
                           : hasFocus()            ? TTermCaret::kBlock
                                                   : TTermCaret::kOutline;
  const int top = TopLine();
  const auto firstLine = static_cast<std::int64_t>(model_.ScrollbackDropped()) + top;
  for (int viewRow = area.top() / cellHeight; viewRow <= area.bottom() / cellHeight; ++viewRow) {
    const int row = top + viewRow - screenStart;  // model row numbering
    if (row >= model_.Rows()) break;
    model_.CopyRow(row, rowBuffer_);
    MarkSelection(firstLine + viewRow, rowBuffer_);
    painter_.PaintRow(painter, QPoint(-horizontalScrollBar()->value(), viewRow * cellHeight),
                      rowBuffer_, row == cursor.row ? cursor.col : -1, caret, model_.LineSize(row));
  }
}

void TComTerminal::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (ScrollByKey(*event) || MoveFocusByKey(*event) || ClipboardByKey(*event)) return;
  if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
    event->ignore();  // left to the window's shortcuts
    return;
  }
  const bool sends =
      CursorKey(event->key()) || ControlKeyChar(event->key()) || !event->text().isEmpty();
  if (!sends) {
    event->ignore();
    return;
  }
  if (!SendAllowed()) return;
  SendKey(*event);
  ScrollToBottom();
}

// Sends what a key that sends stands for (see the header).
void TComTerminal::SendKey(const QKeyEvent& event) {
  if (const std::optional<TTermKey> key = CursorKey(event.key())) {
    model_.SendKey(*key);
  } else if (const std::optional<char32_t> c = ControlKeyChar(event.key())) {
    model_.SendChar(*c);
  } else {
    SendText(event.text());
  }
}

void TComTerminal::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && SendAllowed()) {
    SendText(event->commitString());
    ScrollToBottom();
  }
  event->accept();
}

void TComTerminal::SendText(const QString& text) {
  for (const char32_t c : text.toUcs4()) model_.SendChar(c);
}

bool TComTerminal::ScrollByKey(const QKeyEvent& event) {
  if (event.modifiers() != Qt::ShiftModifier) return false;
  if (event.key() == Qt::Key_PageUp) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  } else if (event.key() == Qt::Key_PageDown) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  } else {
    return false;
  }
  return true;
}

// Tab is a key for the box, not a way out of the view (Ctrl+Tab is).
bool TComTerminal::focusNextPrevChild(bool) { return false; }

// Ctrl+Tab and Ctrl+Shift+Tab (which arrives as Backtab) leave the view.
bool TComTerminal::MoveFocusByKey(const QKeyEvent& event) {
  const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
  if (!tab || !(event.modifiers() & Qt::ControlModifier)) return false;
  const bool next = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
  QAbstractScrollArea::focusNextPrevChild(next);
  return true;
}

bool TComTerminal::ClipboardByKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (modifiers == ctrlShift && event.key() == Qt::Key_C) {
    const QString text = SelectedText();
    if (!text.isEmpty()) clipboard->setText(text);
  } else if ((modifiers == ctrlShift && event.key() == Qt::Key_V) ||
             (modifiers == Qt::ShiftModifier && event.key() == Qt::Key_Insert)) {
    PasteFrom(TClipboardSource::kClipboard);
  } else {
    return false;
  }
  return true;
}

TClipboardReader& TComTerminal::ClipboardReader() {
  if (!clipboardReader_) SetClipboardReader(MakeClipboardReader());
  return *clipboardReader_;
}

void TComTerminal::SetClipboardReader(std::unique_ptr<TClipboardReader> reader) {
  clipboardReader_ = std::move(reader);
  pastePending_ = false;
  connect(clipboardReader_.get(), &TClipboardReader::Answered, this,
          [this](const TClipboardAnswer& answer) { TakeClipboardAnswer(answer); });
}

// Asks MaySend before the clipboard is read; a paste already waiting for
// its answer makes this one do nothing.
void TComTerminal::PasteFrom(TClipboardSource source) {
  if (!SendAllowed() || pastePending_) return;
  TClipboardReader& reader = ClipboardReader();
  pastePending_ = true;
  reader.Read(source);
}

// MaySend is asked again: an image transfer may have begun during the read.
void TComTerminal::TakeClipboardAnswer(const TClipboardAnswer& answer) {
  pastePending_ = false;
  if (answer.outcome == TClipboardOutcome::kEmpty || !SendAllowed()) return;
  if (answer.outcome == TClipboardOutcome::kText) {
    SendPasted(answer.text);
  } else if (OnPasteRefused) {
    OnPasteRefused(QString::fromUtf8(
        answer.outcome == TClipboardOutcome::kTooLong ? kPasteTooLongText : kPasteNoAnswerText));
  }
}

void TComTerminal::Paste(const QString& text) {
  if (SendAllowed()) SendPasted(text);
}

void TComTerminal::SendPasted(const QString& text) {
  if (text.size() > kMaxPasteChars) {
    if (OnPasteRefused) OnPasteRefused(QString::fromUtf8(kPasteTooLongText));
    return;
  }
  std::string bytes;
  bool afterCr = false;
  for (const char32_t c : text.toUcs4()) {
    if (c == U'\n' && afterCr) {
      afterCr = false;  // the LF of a CR LF: the CR went already
      continue;
    }
    afterCr = c == U'\r';
    if (c == U'\r' || c == U'\n') {
      bytes += '\r';
    } else if (const int byte = UnicodeToCp1252(c); byte >= 0) {
      bytes += static_cast<char>(byte);
    }
  }
  if (bytes.empty()) return;
  if (OnSendBytes) OnSendBytes(bytes);
  ScrollToBottom();
}

// ---- selection

// The cell under a point; on a double-width or double-height row the
// cells are twice as wide.
TTermSelectionPos TComTerminal::CellAt(QPoint viewportPos) const {
  const int viewRow = std::clamp(viewportPos.y() / painter_.CellHeight(), 0, VisibleRows() - 1);
  const auto dropped = static_cast<std::int64_t>(model_.ScrollbackDropped());
  const std::int64_t lastLine = dropped + model_.ScrollbackSize() + model_.Rows() - 1;
  const std::int64_t line = std::min<std::int64_t>(dropped + TopLine() + viewRow, lastLine);
  const int modelRow = static_cast<int>(line - dropped - model_.ScrollbackSize());
  const int cellWidth = model_.LineSize(modelRow) == TTermLineSize::kNormal
                            ? painter_.CellWidth()
                            : 2 * painter_.CellWidth();
  const int col = std::clamp((viewportPos.x() + horizontalScrollBar()->value()) / cellWidth, 0,
                             model_.Columns() - 1);
  return {line, col};
}

void TComTerminal::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    if (ClipboardReader().HasPrimary()) PasteFrom(TClipboardSource::kPrimary);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  const TTermSelectionPos at = CellAt(event->position().toPoint());
  const bool tripleClick =
      doubleClicked_ && at == doubleClickAt_ &&
      event->timestamp() - doubleClickTime_ <=
          static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  doubleClicked_ = false;
  if (tripleClick) {
    SelectWordOrLine(at, true);
    return;
  }
  ClearSelection();
  anchor_ = extent_ = at;
  selecting_ = true;
}

// Qt sends press, release, double click, release for a double click.
void TComTerminal::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TTermSelectionPos at = CellAt(event->position().toPoint());
  selecting_ = false;
  doubleClicked_ = true;
  doubleClickAt_ = at;
  doubleClickTime_ = event->timestamp();
  SelectWordOrLine(at, false);
}

// Selects the word at `at` (nothing on a blank or delimiter) or its whole
// line, and hands the text to the primary selection.
void TComTerminal::SelectWordOrLine(TTermSelectionPos at, bool wholeLine) {
  const std::vector<TTermCell> cells = LineCells(at.line);
  int first = 0;
  int last = static_cast<int>(cells.size()) - 1;
  if (!wholeLine) {
    if (!IsWordChar(cells[static_cast<std::size_t>(at.col)].ch)) return;
    first = last = at.col;
    while (first > 0 && IsWordChar(cells[static_cast<std::size_t>(first - 1)].ch)) --first;
    while (last + 1 < static_cast<int>(cells.size()) &&
           IsWordChar(cells[static_cast<std::size_t>(last + 1)].ch))
      ++last;
  }
  anchor_ = {at.line, first};
  extent_ = {at.line, last};
  hasSelection_ = true;
  selecting_ = false;
  viewport()->update();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

// The cells of `line` (counted from the first line ever received).
std::vector<TTermCell> TComTerminal::LineCells(std::int64_t line) const {
  const auto screenStart =
      static_cast<std::int64_t>(model_.ScrollbackDropped()) + model_.ScrollbackSize();
  std::vector<TTermCell> cells(static_cast<std::size_t>(model_.Columns()));
  model_.CopyRow(static_cast<int>(line - screenStart), cells);
  return cells;
}

void TComTerminal::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return;
  const TTermSelectionPos at = CellAt(event->position().toPoint());
  if (at == extent_ && hasSelection_) return;
  extent_ = at;
  hasSelection_ = hasSelection_ || at != anchor_;
  viewport()->update();
}

// A drag hands its text to the primary selection; a plain click selects
// nothing.
void TComTerminal::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !selecting_) return;
  selecting_ = false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (hasSelection_ && clipboard->supportsSelection())
    clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TComTerminal::ClearSelection() {
  if (hasSelection_) viewport()->update();
  hasSelection_ = false;
}

// Shows the selected cells of `line` in reverse video.
void TComTerminal::MarkSelection(std::int64_t line, std::span<TTermCell> cells) const {
  if (!hasSelection_) return;
  const auto [first, last] = std::minmax(anchor_, extent_);
  if (line < first.line || line > last.line) return;
  const int from = line == first.line ? first.col : 0;
  const int to = line == last.line ? last.col : static_cast<int>(cells.size()) - 1;
  for (int col = from; col <= to; ++col) cells[static_cast<std::size_t>(col)].attrs ^= kTermReverse;
}

QString TComTerminal::SelectedText() const {
  if (!hasSelection_) return {};
  const auto [first, last] = std::minmax(anchor_, extent_);
  const auto firstKept = static_cast<std::int64_t>(model_.ScrollbackDropped());
  const std::int64_t screenStart = firstKept + model_.ScrollbackSize();
  std::vector<TTermCell> cells(static_cast<std::size_t>(model_.Columns()));
  std::u32string text;
  for (std::int64_t line = std::max(first.line, firstKept); line <= last.line; ++line) {
    model_.CopyRow(static_cast<int>(line - screenStart), cells);
    const int from = line == first.line ? first.col : 0;
    const int to = line == last.line ? last.col : model_.Columns() - 1;
    std::u32string part;
    for (int col = from; col <= to; ++col) part += cells[static_cast<std::size_t>(col)].ch;
    part.erase(part.find_last_not_of(U' ') + 1);
    if (line > std::max(first.line, firstKept)) text += U'\n';
    text += part;
  }
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

void TComTerminal::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TComTerminal::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void TComTerminal::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars(0);
}

}  // namespace vorlix
