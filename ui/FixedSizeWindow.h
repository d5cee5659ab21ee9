// A top-level window of fixed size offers no maximise, wherever its frame
// comes from: it asks the window system for a title bar with the system
// menu, minimise and close only (Qt::CustomizeWindowHint, so Qt passes
// exactly these on: as window styles on Windows, as Motif hints to an X11
// window manager), and its minimum and maximum size are its size. Where a
// maximise still reaches the window (Qt's own title bar on Wayland draws the
// button whatever the window asks, and a title-bar double click), the
// window leaves the maximised state at once, so it keeps its size and the
// button never turns into "restore".
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace vorlix {

class TNoMaximize : public QObject {
  Q_OBJECT

 public:
  // Sets `window`'s flags and fixed `size` and keeps it from staying
  // maximised; owned by `window`.
  static void Install(QWidget* window, QSize size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace vorlix
