// Where the main window opens: at its design position where its whole
// frame (title bar and borders included) fits on the screen, otherwise
// moved just enough to be wholly on it (a small screen, a large scale
// factor). A window larger than the screen is put at the screen's top-left
// corner, so its title and first controls are reachable.
//
// The frame is known only once the window system has framed the window:
// after the first show, and under an X11 window manager only when it has
// reparented the window. TWindowPlacer therefore places the window by its
// client area first and again, once, when it learns a frame; after that the
// window stays where the user puts it.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace vorlix {

// The top-left corner for a window of `size` meant to open at `design` on
// a screen whose free area (without panels) is `available`.
QPoint FitOnScreen(QPoint design, QSize size, const QRect& available);

// The frame's top-left corner for a window whose client area is `client`
// and whose frame adds `frame` around it.
QPoint FitFrameOnScreen(QPoint design, QSize client, QMargins frame, const QRect& available);

class TWindowPlacer : public QObject {
  Q_OBJECT

 public:
  // Places `window` (a top-level widget) now and watches it until its frame
  // is known; owned by `window`.
  static void Install(QWidget* window, QPoint design);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TWindowPlacer(QWidget* window, QPoint design);
  void Place(QMargins frame);

  QWidget* window_;
  QPoint design_;
  QMargins placedFor_;
};

// The frame `window` has around its client area as far as known (none
// before the window system framed it).
QMargins FrameOf(const QWidget* window);

}  // namespace vorlix
