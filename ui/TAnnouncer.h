// TAnnouncer: makes screen readers say a short text at once, without
// anything new on the screen: how a transfer ended, a note at a control.
//
// What Qt 6.4 offers for that: its AT-SPI bridge (Linux) turns an object
// that shows into "object:state-changed:showing", which Orca reads aloud
// for an object of the notification role (its role name and name); its UI
// Automation bridge (Windows) turns a value change that carries text into
// UI Automation's notification event, which Narrator and NVDA read. A
// TAnnouncer is such an object: a QObject child of the widget it speaks
// for, with the notification role, its name the last text said, and a
// value that is that text. Say raises both events, and nothing at all
// unless an accessibility client is active (QAccessible::isActive).
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vorlix {

class TAnnouncer : public QObject {
  Q_OBJECT

 public:
  // Speaks for `owner`, which owns it; Qt reads it as one of the owner's
  // parts.
  explicit TAnnouncer(QWidget* owner);

  // Has `text` read aloud now.
  void Say(const QString& text);
  // The last text said ("" before the first).
  QString Text() const { return text_; }
  QWidget* Owner() const;

 private:
  QString text_;
};

}  // namespace vorlix
