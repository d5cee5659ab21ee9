// TEnterPressesButton: Enter and keypad Enter press the push button that
// has the keyboard focus, as on Windows. (Qt presses a focused button on
// Enter only inside dialogs; in a plain window only the space bar does.)
#pragma once

#include <QObject>

class QWidget;

namespace vorlix {

class TEnterPressesButton : public QObject {
  Q_OBJECT

 public:
  // Watches every push button inside `window`; owned by `window`.
  static void Install(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace vorlix
