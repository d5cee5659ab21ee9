#include "ui/FixedSizeWindow.h"

#include <QEvent>
#include <QWidget>

namespace vorlix {

void TNoMaximize::Install(QWidget* window, QSize size) {
  window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  window->setFixedSize(size);
  window->installEventFilter(new TNoMaximize(window));
}

// The state is changed back after the change has been handled (queued), as
// the window system's own report of it may still be under way.
bool TNoMaximize::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWidget*>(watched);
  if (event->type() == QEvent::WindowStateChange && window != nullptr &&
      window->windowState().testFlag(Qt::WindowMaximized)) {
    QMetaObject::invokeMethod(
        window, [window] { window->setWindowState(window->windowState() & ~Qt::WindowMaximized); },
        Qt::QueuedConnection);
  }
  return false;
}

}  // namespace vorlix
