#include "ui/TNote.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace vorlix {

TNote::TNote(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName("TNote");
  setForegroundRole(QPalette::ToolTipText);
  setBackgroundRole(QPalette::ToolTipBase);
  setPalette(QToolTip::palette());
  setAutoFillBackground(true);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setMargin(style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this) + 1);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  expiry_.setSingleShot(true);
  expiry_.setInterval(kShowMs);
  connect(&expiry_, &QTimer::timeout, this, &QWidget::hide);
}

// Shown anew each time (hidden first), so a second refusal in a row is
// seen as a new note.
void TNote::ShowAt(QWidget* at, const QString& text) {
  hide();
  at_ = at;
  setText(text);
  adjustSize();
  move(PlaceFor(at));
  show();
  raise();
  expiry_.start();
  announcer_.Say(text);
}

QWidget* TNote::ShownAt() const { return isVisible() ? at_ : nullptr; }

int TNote::RemainingMs() const { return isVisible() ? std::max(0, expiry_.remainingTime()) : 0; }

// Below the widget's left edge where that stays on its screen, else above;
// sideways kept within the screen.
QPoint TNote::PlaceFor(const QWidget* at) const {
  const QRect widget(at->mapToGlobal(QPoint(0, 0)), at->size());
  const QScreen* screen = at->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : widget;
  int top = widget.bottom() + 1 + kGap;
  if (top + height() > room.bottom() + 1) top = widget.top() - kGap - height();
  const int left =
      std::clamp(widget.left(), room.left(), std::max(room.left(), room.right() + 1 - width()));
  return {left, top};
}

}  // namespace vorlix
