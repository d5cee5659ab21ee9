#include "terminal/TComTerminal.h"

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

#include "clipboard/EClipboardException.h"
#include "terminal/TComTerminalAccessible.h"
#include "terminal/TTermPaste.h"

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

std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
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
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // overlaid while in use instead
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  model_.OnOutput = [this](const std::string& bytes) {
    if (OnSendBytes) OnSendBytes(bytes);
  };
  model_.OnAnswer = [this](const std::string& bytes) {
    if (OnAnswer) OnAnswer(bytes);
  };
  repaintTimer_.setSingleShot(true);
  repaintTimer_.setInterval(kRepaintIntervalMs);
  connect(&repaintTimer_, &QTimer::timeout, this, &TComTerminal::ApplyDamage);
  displayTimer_.setSingleShot(true);
  displayTimer_.setInterval(0);
  connect(&displayTimer_, &QTimer::timeout, this, &TComTerminal::DisplayQueued);
  WorkClock = &SteadyMilliseconds;
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TComTerminal::OnVerticalScroll);
  SetUpOverlayScrollBar();
  UpdateScrollBars(0);
  InstallTerminalAccessibility();
}

TComTerminal::~TComTerminal() = default;

void TComTerminal::ReceiveChunk(const std::string& chunk) {
  if (OnStrRecieved) OnStrRecieved(this, chunk);
  if (DisplayPending()) {
    intake_.Take(chunk);  // behind what still waits; the zero timer runs
    return;
  }
  if (intake_.Take(chunk)) displayTimer_.start();
  ScheduleRepaint();
}

// Runs on the zero timer: the next budget's worth of waiting bytes.
void TComTerminal::DisplayQueued() {
  if (intake_.Continue()) displayTimer_.start();
  ScheduleRepaint();
}

void TComTerminal::FlushDisplay() {
  intake_.Flush();
  displayTimer_.stop();
  repaintTimer_.stop();
  ApplyDamage();
}

void TComTerminal::ScheduleRepaint() {
  if (!repaintTimer_.isActive()) repaintTimer_.start();
}

QSize TComTerminal::sizeHint() const {
  return {kColumns * painter_.CellWidth(),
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
  overlayBar_->setPageStep(vertical->pageStep());
  overlayBar_->setSingleStep(vertical->singleStep());
  QScrollBar* horizontal = horizontalScrollBar();
  const int contentWidth = model_.Columns() * painter_.CellWidth();
  horizontal->setRange(0, std::max(0, contentWidth - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(painter_.CellWidth());
  adjustingScroll_ = false;
}

// The bar the user sees moves with the view's own (hidden) vertical bar,
// both ways: wheel, keys and the view's following all go through that one.
void TComTerminal::SetUpOverlayScrollBar() {
  overlayBar_ = new QScrollBar(Qt::Vertical, viewport());
  overlayBar_->setCursor(Qt::ArrowCursor);
  overlayBar_->hide();
  QScrollBar* vertical = verticalScrollBar();
  connect(vertical, &QScrollBar::rangeChanged, overlayBar_, &QScrollBar::setRange);
  connect(vertical, &QScrollBar::valueChanged, overlayBar_, &QScrollBar::setValue);
  connect(overlayBar_, &QScrollBar::valueChanged, vertical, &QScrollBar::setValue);
  viewport()->setMouseTracking(true);
}

void TComTerminal::PlaceOverlayScrollBar() {
  const int width = overlayBar_->sizeHint().width();
  overlayBar_->setGeometry(viewport()->width() - width, 0, width, viewport()->height());
}

void TComTerminal::ShowOverlayScrollBar(bool show) {
  if (!show && overlayBar_->isSliderDown()) return;  // still dragged
  overlayBar_->setVisible(show);
}

// The pointer at the text's right edge, no button held, brings the bar;
// back in the text, or out of the view, it goes.
bool TComTerminal::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    const auto* move = static_cast<QMouseEvent*>(event);
    if (move->buttons() == Qt::NoButton) {
      const int edge = viewport()->width() - overlayBar_->sizeHint().width();
      ShowOverlayScrollBar(move->position().x() >= edge);
    }
  } else if (event->type() == QEvent::Leave) {
    ShowOverlayScrollBar(false);
  }
  return QAbstractScrollArea::viewportEvent(event);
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
  const std::int64_t firstLine = lines_.FirstLine() + top;
  for (int viewRow = area.top() / cellHeight; viewRow <= area.bottom() / cellHeight; ++viewRow) {
    const int row = top + viewRow - screenStart;  // model row numbering
    if (row >= model_.Rows()) break;
    model_.CopyRow(row, rowBuffer_);
    selection_.Mark(firstLine + viewRow, rowBuffer_);
    painter_.PaintRow(painter, QPoint(-horizontalScrollBar()->value(), viewRow * cellHeight),
                      rowBuffer_, row == cursor.row ? cursor.col : -1, caret, model_.LineSize(row));
  }
}

void TComTerminal::keyPressEvent(QKeyEvent* event) {
  const TTermKeyPress press = TermKeyPress(*event);
  if (press.action == TTermKeyAction::kNone) {
    event->ignore();  // left to the window
  } else if (!ActOnKey(press) && SendAllowed()) {
    SendKey(press);
    ScrollToBottom();
  }
}

// Does what a key that does not send stands for; false for one that sends.
bool TComTerminal::ActOnKey(const TTermKeyPress& press) {
  switch (press.action) {
    case TTermKeyAction::kScrollPageUp:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
      return true;
    case TTermKeyAction::kScrollPageDown:
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
      return true;
    case TTermKeyAction::kFocusNext:
    case TTermKeyAction::kFocusPrevious:
      QAbstractScrollArea::focusNextPrevChild(press.action == TTermKeyAction::kFocusNext);
      return true;
    case TTermKeyAction::kCopy:
      CopySelection(TClipboardSource::kClipboard);
      return true;
    case TTermKeyAction::kPaste:
      PasteFrom(TClipboardSource::kClipboard);
      return true;
    default:
      return false;
  }
}

void TComTerminal::SendKey(const TTermKeyPress& press) {
  if (press.action == TTermKeyAction::kSendKey) {
    model_.SendKey(press.key, press.alt);
  } else if (press.action == TTermKeyAction::kSendChar) {
    model_.SendChar(press.ch, press.alt);
  } else {
    SendText(press.text, press.alt);
  }
}

void TComTerminal::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && SendAllowed()) {
    SendText(event->commitString());
    ScrollToBottom();
  }
  event->accept();
}

// With Alt, one ESC goes before the text (a key gives one character).
void TComTerminal::SendText(const QString& text, bool alt) {
  for (const char32_t c : text.toUcs4()) {
    if (model_.SendChar(c, alt)) alt = false;
  }
}

// Tab is a key for the box, not a way out of the view (Ctrl+Tab is).
bool TComTerminal::focusNextPrevChild(bool) { return false; }

// ---- paste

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
  const TTermPaste paste = EncodePaste(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
  if (paste.tooLong) {
    if (OnPasteRefused) OnPasteRefused(QString::fromUtf8(kPasteTooLongText));
    return;
  }
  if (paste.bytes.empty()) return;
  if (OnSendBytes) OnSendBytes(paste.bytes);
  ScrollToBottom();
}

// ---- copy and selection

void TComTerminal::SetClipboardWriter(std::unique_ptr<TClipboardWriter> writer) {
  clipboardWriter_ = std::move(writer);
}

// Ctrl+Shift+C with nothing selected leaves the clipboard alone; the
// primary selection takes what a selection made, whatever it is.
void TComTerminal::CopySelection(TClipboardSource target) {
  const QString text = SelectedText();
  if (target == TClipboardSource::kClipboard && text.isEmpty()) return;
  if (!clipboardWriter_) clipboardWriter_ = MakeClipboardWriter();
  try {
    clipboardWriter_->Write(target, text, *this);
  } catch (const EClipboardException& error) {
    if (OnCopyRefused) OnCopyRefused(QString::fromUtf8(error.what()));
  }
}

QString TComTerminal::SelectedText() const {
  const std::u32string text = selection_.Text(lines_);
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// The cell under a point; on a double-width or double-height row the
// cells are twice as wide.
TTermSelectionPos TComTerminal::CellAt(QPoint viewportPos) const {
  const int viewRow = std::clamp(viewportPos.y() / painter_.CellHeight(), 0, VisibleRows() - 1);
  const std::int64_t line = std::min(lines_.FirstLine() + TopLine() + viewRow, lines_.LastLine());
  const int cellWidth = model_.LineSize(lines_.RowOf(line)) == TTermLineSize::kNormal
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
  const bool tripleClick = TripleClick(at, event->timestamp());
  doubleClicked_ = false;
  if (tripleClick) {
    SelectWordOrLine(at, true);
  } else if (selection_.Press(at)) {
    viewport()->update();
  }
}

// A press at the cell of the last double click, within the double-click
// interval after it.
bool TComTerminal::TripleClick(TTermSelectionPos at, std::uint64_t timestamp) const {
  const auto interval =
      static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  return doubleClicked_ && at == doubleClickAt_ && timestamp - doubleClickTime_ <= interval;
}

// Qt sends press, release, double click, release for a double click.
void TComTerminal::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TTermSelectionPos at = CellAt(event->position().toPoint());
  doubleClicked_ = true;
  doubleClickAt_ = at;
  doubleClickTime_ = event->timestamp();
  SelectWordOrLine(at, false);
}

// Selects the word at `at` (nothing on a blank or delimiter) or its whole
// line, and hands the text to the primary selection.
void TComTerminal::SelectWordOrLine(TTermSelectionPos at, bool wholeLine) {
  if (wholeLine) {
    selection_.SelectLine(at.line, model_.Columns());
  } else if (!selection_.SelectWord(at, lines_)) {
    return;
  }
  viewport()->update();
  CopySelection(TClipboardSource::kPrimary);
}

void TComTerminal::mouseMoveEvent(QMouseEvent* event) {
  if (selection_.Dragging() && selection_.DragTo(CellAt(event->position().toPoint()))) {
    viewport()->update();
  }
}

// A drag hands its text to the primary selection; a plain click selects
// nothing.
void TComTerminal::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && selection_.Release()) {
    CopySelection(TClipboardSource::kPrimary);
  }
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
  PlaceOverlayScrollBar();
  UpdateScrollBars(0);
}

}  // namespace vorlix
