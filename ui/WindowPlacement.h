// Where the main window opens: at its design position where it fits on the
// screen, otherwise moved just enough to be wholly on it (a small screen, a
// large scale factor). A window larger than the screen is put at the
// screen's top-left corner, so its title and first controls are reachable.
#pragma once

#include <QPoint>
#include <QRect>

namespace vorlix {

// The top-left corner for a window of `size` meant to open at `design` on
// a screen whose free area (without panels) is `available`.
QPoint FitOnScreen(QPoint design, QSize size, const QRect& available);

}  // namespace vorlix
