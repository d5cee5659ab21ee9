#include "ui/TEnterPressesButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace vorlix {

void TEnterPressesButton::Install(QWidget* window) {
  auto* filter = new TEnterPressesButton(window);
  for (QPushButton* button : window->findChildren<QPushButton*>())
    button->installEventFilter(filter);
}

// Pressed on the key going down (not repeated while it is held), with no
// modifier besides the keypad's own.
bool TEnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  if (!key->isAutoRepeat()) static_cast<QPushButton*>(watched)->click();
  return true;
}

}  // namespace vorlix
