#include "ui/TFocusFrameShown.h"

#include <QEvent>
#include <QWidget>

namespace vorlix {

void TFocusFrameShown::Install(QWidget* window) {
  window->setAttribute(Qt::WA_KeyboardFocusChange);
  window->installEventFilter(new TFocusFrameShown(window));
}

// Qt clears the state just before it shows the window; the Show event
// comes after that.
bool TFocusFrameShown::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched == parent()) {
    static_cast<QWidget*>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
  }
  return false;
}

}  // namespace vorlix
