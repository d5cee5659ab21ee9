#include "ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vorlix {

namespace {

// One axis: keep `start` where [start, start + length) fits in
// [first, first + room); otherwise move it just enough, the start winning
// where it cannot fit at all.
int FitAxis(int start, int length, int first, int room) {
  const int last = first + room;  // one past the end
  if (start + length > last) start = last - length;
  return std::max(start, first);
}

QRect AvailableAt(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? QRect() : screen->availableGeometry();
}

}  // namespace

QPoint FitOnScreen(QPoint design, QSize size, const QRect& available) {
  return {FitAxis(design.x(), size.width(), available.left(), available.width()),
          FitAxis(design.y(), size.height(), available.top(), available.height())};
}

QPoint FitFrameOnScreen(QPoint design, QSize client, QMargins frame, const QRect& available) {
  return FitOnScreen(design, client.grownBy(frame), available);
}

QMargins FrameOf(const QWidget* window) {
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

TWindowPlacer::TWindowPlacer(QWidget* window, QPoint design)
    : QObject(window), window_(window), design_(design) {}

void TWindowPlacer::Install(QWidget* window, QPoint design) {
  auto* placer = new TWindowPlacer(window, design);
  placer->Place(QMargins());
  window->installEventFilter(placer);
}

// A top-level widget's move() places its frame, so the frame's corner is
// what is given.
void TWindowPlacer::Place(QMargins frame) {
  placedFor_ = frame;
  const QRect available = AvailableAt(design_);
  if (available.isEmpty()) return;
  window_->move(FitFrameOnScreen(design_, window_->size(), frame, available));
}

// The frame shows in the geometry the window system reports after it
// framed the window: on the show, or on the move that reparenting makes.
bool TWindowPlacer::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched != window_ ||
      (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize))
    return false;
  const QMargins frame = FrameOf(window_);
  if (frame.isNull() || frame == placedFor_) return false;
  Place(frame);
  window_->removeEventFilter(this);
  return false;
}

}  // namespace vorlix
