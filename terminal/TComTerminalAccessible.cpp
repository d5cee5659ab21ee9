#include "terminal/TComTerminalAccessible.h"

#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "terminal/TComTerminal.h"

namespace vorlix {

namespace {

QAccessibleInterface* TerminalFactory(const QString& key, QObject* object) {
  if (key != QLatin1String(TComTerminal::staticMetaObject.className())) return nullptr;
  auto* view = qobject_cast<TComTerminal*>(object);
  return view != nullptr ? new TComTerminalAccessible(view) : nullptr;
}

// The labels in `view`'s window whose buddy is the view.
QList<QLabel*> LabelsOf(const QWidget* view) {
  QList<QLabel*> labels;
  for (QLabel* label : view->window()->findChildren<QLabel*>()) {
    if (label->buddy() == view) labels.append(label);
  }
  return labels;
}

// The offset just after the last character of screen row `row` (before
// its "\n").
int RowEnd(const TTermScreenText& screen, std::size_t row) {
  return row + 1 < screen.rowStarts.size() ? screen.rowStarts[row + 1] - 1
                                           : static_cast<int>(screen.text.size());
}

// The caret stands right after a character of a word at the end of its
// row: the box may still be writing that word.
bool EndsInAWord(const TTermScreenText& screen) {
  const qsizetype caret = screen.caret;
  if (caret <= 0 || caret > screen.text.size()) return false;
  const QChar before = screen.text[caret - 1];
  const bool rowEnds = caret == screen.text.size() || screen.text[caret] == QLatin1Char('\n');
  return rowEnds && !before.isSpace();
}

// The screen row and column of `offset`.
std::pair<int, int> RowColumn(const TTermScreenText& screen, int offset) {
  const auto after = std::upper_bound(screen.rowStarts.begin(), screen.rowStarts.end(), offset);
  const auto row = std::max<std::ptrdiff_t>(after - screen.rowStarts.begin(), 1) - 1;
  return {static_cast<int>(row), offset - screen.rowStarts[static_cast<std::size_t>(row)]};
}

void Raise(QObject* view, const TTermTextEdit& edit, int caret) {
  if (edit.removed.isEmpty()) {
    QAccessibleTextInsertEvent event(view, edit.position, edit.inserted);
    event.setCursorPosition(caret);
    QAccessible::updateAccessibility(&event);
  } else if (edit.inserted.isEmpty()) {
    QAccessibleTextRemoveEvent event(view, edit.position, edit.removed);
    event.setCursorPosition(caret);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextUpdateEvent event(view, edit.position, edit.removed, edit.inserted);
    event.setCursorPosition(caret);
    QAccessible::updateAccessibility(&event);
  }
}

}  // namespace

void InstallTerminalAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&TerminalFactory);
    return true;
  }();
  (void)installed;
}

// The view's interface (Qt's cached one, made here if Qt has not told of
// the view yet) drops its reading whether or not a client listens, so no
// client reads a screen that has changed since.
void ScreenShown(TComTerminal* view, int scrolledLines) {
  auto* accessible =
      dynamic_cast<TComTerminalAccessible*>(QAccessible::queryAccessibleInterface(view));
  if (accessible == nullptr) return;
  accessible->ScreenChanged();
  if (QAccessible::isActive()) accessible->Follow(scrolledLines);
}

// Qt makes a widget's interface when it first tells of the widget (at the
// latest when it shows), so the screen taken here is the one before the
// box's first bytes.
TComTerminalAccessible::TComTerminalAccessible(TComTerminal* view)
    : QAccessibleWidget(view, QAccessible::Terminal) {
  const TTermScreenText& screen = Screen();
  told_ = screen.text;
  toldCaret_ = screen.caret;
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  QObject::connect(&settle_, &QTimer::timeout, [this] {
    if (QAccessible::isActive()) Tell(Screen());
  });
}

TComTerminal* TComTerminalAccessible::View() const { return static_cast<TComTerminal*>(widget()); }

const TTermScreenText& TComTerminalAccessible::Screen() const {
  if (!screen_) screen_ = ScreenText(View()->Model());
  return *screen_;
}

void TComTerminalAccessible::ScreenChanged() { screen_.reset(); }

void* TComTerminalAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TComTerminalAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

// Qt finds labels among the widget's siblings only; the view's label sits
// outside its panel.
QList<QPair<QAccessibleInterface*, QAccessible::Relation>> TComTerminalAccessible::relations(
    QAccessible::Relation match) const {
  auto relations = QAccessibleWidget::relations(match);
  if (!(match & QAccessible::Label)) return relations;
  for (QLabel* label : LabelsOf(View())) {
    if (label->parentWidget() == View()->parentWidget()) continue;  // Qt has it already
    relations.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
  }
  return relations;
}

QString TComTerminalAccessible::text(QAccessible::Text type) const {
  QString text = QAccessibleWidget::text(type);
  if (type == QAccessible::Name && text.isEmpty()) {
    const QList<QLabel*> labels = LabelsOf(View());
    if (!labels.isEmpty()) text = labels.first()->text();
  }
  return text;
}

void TComTerminalAccessible::Follow(int scrolledLines) {
  heldScroll_ = std::min(heldScroll_ + scrolledLines, View()->Model().Rows());
  const TTermScreenText& now = Screen();
  if (!EndsInAWord(now)) {
    Tell(now);
  } else if (!settle_.isActive()) {
    settle_.start();
  }
}

void TComTerminalAccessible::Tell(const TTermScreenText& now) {
  settle_.stop();
  for (const TTermTextEdit& edit : ScreenEdits(told_, now.text, heldScroll_))
    Raise(View(), edit, now.caret);
  if (now.caret != toldCaret_) {
    QAccessibleTextCursorEvent event(View(), now.caret);
    QAccessible::updateAccessibility(&event);
  }
  told_ = now.text;
  toldCaret_ = now.caret;
  heldScroll_ = 0;
}

// ---- text

int TComTerminalAccessible::characterCount() const {
  return static_cast<int>(Screen().text.size());
}

QString TComTerminalAccessible::text(int startOffset, int endOffset) const {
  const QString& text = Screen().text;
  if (endOffset < 0 || endOffset > text.size()) endOffset = static_cast<int>(text.size());
  startOffset = std::clamp(startOffset, 0, endOffset);
  return text.mid(startOffset, endOffset - startOffset);
}

int TComTerminalAccessible::cursorPosition() const { return Screen().caret; }

// The cell's place on the screen (where the view shows it; the view may be
// scrolled back, then rows of the screen lie below the visible part).
QRect TComTerminalAccessible::characterRect(int offset) const {
  const TTermScreenText& screen = Screen();
  if (offset < 0 || offset > screen.text.size()) return {};
  const auto [row, col] = RowColumn(screen, offset);
  const TComTerminal* view = View();
  const QSize cell = view->CellSize();
  const int viewRow = view->Model().ScrollbackSize() + row - view->verticalScrollBar()->value();
  const QPoint topLeft(col * cell.width() - view->horizontalScrollBar()->value(),
                       viewRow * cell.height());
  return {view->viewport()->mapToGlobal(topLeft), cell};
}

int TComTerminalAccessible::offsetAtPoint(const QPoint& point) const {
  const TComTerminal* view = View();
  const QPoint local = view->viewport()->mapFromGlobal(point);
  const QSize cell = view->CellSize();
  if (local.x() < 0 || local.y() < 0) return -1;
  const int row = local.y() / cell.height() + view->verticalScrollBar()->value() -
                  view->Model().ScrollbackSize();
  const TTermScreenText& screen = Screen();
  if (row < 0 || row >= static_cast<int>(screen.rowStarts.size())) return -1;  // no text there
  const auto start = static_cast<std::size_t>(row);
  const int col = (local.x() + view->horizontalScrollBar()->value()) / cell.width();
  return std::min(screen.rowStarts[start] + col, RowEnd(screen, start));
}

// Plain text: one run of no attributes.
QString TComTerminalAccessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

// ---- selection: the view's mouse selection, clipped to the screen

int TComTerminalAccessible::selectionCount() const {
  int start = 0;
  int end = 0;
  selection(0, &start, &end);
  return end > start ? 1 : 0;
}

void TComTerminalAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const auto range = View()->SelectionRange();
  if (selectionIndex != 0 || !range) return;
  const TTermModel& model = View()->Model();
  const auto screenStart =
      static_cast<std::int64_t>(model.ScrollbackDropped()) + model.ScrollbackSize();
  const TTermScreenText& screen = Screen();
  const auto offsetOf = [&](std::int64_t line, int col) {
    const std::int64_t row = line - screenStart;
    if (row < 0) return 0;
    if (row >= static_cast<std::int64_t>(screen.rowStarts.size()))
      return static_cast<int>(screen.text.size());
    const auto start = static_cast<std::size_t>(row);
    return std::min(screen.rowStarts[start] + col, RowEnd(screen, start));
  };
  *startOffset = offsetOf(range->first.line, range->first.col);
  *endOffset = offsetOf(range->second.line, range->second.col + 1);  // the last cell is in it
}

// The screen is read-only to assistive technology: the selection is the
// user's, made with the mouse, and the caret is the box's.
void TComTerminalAccessible::addSelection(int, int) {}
void TComTerminalAccessible::removeSelection(int) {}
void TComTerminalAccessible::setSelection(int, int, int) {}
void TComTerminalAccessible::setCursorPosition(int) {}
// The screen is always the bottom of what the view scrolls through.
void TComTerminalAccessible::scrollToSubstring(int, int) {}

}  // namespace vorlix
