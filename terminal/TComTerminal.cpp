#include "terminal/TComTerminal.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <optional>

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
    case Qt::Key_Backtab:
      return U'\t';
    case Qt::Key_Escape:
      return U'\x1b';
    default:
      return std::nullopt;
  }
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
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TComTerminal::OnVerticalScroll);
  UpdateScrollBars(0);
}

TComTerminal::~TComTerminal() = default;

void TComTerminal::ReceiveChunk(const std::string& chunk) {
  if (OnStrRecieved) OnStrRecieved(this, chunk);
  model_.Feed(chunk);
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
  for (int viewRow = area.top() / cellHeight; viewRow <= area.bottom() / cellHeight; ++viewRow) {
    const int row = top + viewRow - screenStart;  // model row numbering
    if (row >= model_.Rows()) break;
    model_.CopyRow(row, rowBuffer_);
    painter_.PaintRow(painter, QPoint(-horizontalScrollBar()->value(), viewRow * cellHeight),
                      rowBuffer_, row == cursor.row ? cursor.col : -1, caret);
  }
}

void TComTerminal::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (ScrollByKey(*event)) return;
  if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
    event->ignore();  // left to the window's shortcuts
    return;
  }
  if (const std::optional<TTermKey> key = CursorKey(event->key())) {
    model_.SendKey(*key);
  } else if (const std::optional<char32_t> c = ControlKeyChar(event->key())) {
    model_.SendChar(*c);
  } else if (!event->text().isEmpty()) {
    SendText(event->text());
  } else {
    event->ignore();
    return;
  }
  ScrollToBottom();
}

void TComTerminal::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) {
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

// Tab is a key for the box, not a way out of the view.
bool TComTerminal::focusNextPrevChild(bool) { return false; }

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
