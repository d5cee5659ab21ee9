// TFocusFrameShown: the window draws the focus frame of its focused control
// from the start, not only after the first Tab. Qt (like Windows) hides focus
// frames until the keyboard moves the focus, and clears that state whenever
// a window is shown; so a user who presses Enter first cannot see which
// button it presses. The state is set again each time the window is shown.
#pragma once

#include <QObject>

class QWidget;

namespace vorlix {

class TFocusFrameShown : public QObject {
  Q_OBJECT

 public:
  // Watches `window` (a top-level widget); owned by it.
  static void Install(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace vorlix
