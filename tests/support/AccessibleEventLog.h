// TAccessibleEventLog: what Qt tells assistive technology while a test
// runs. It turns Qt's accessibility on, as a screen reader's bridge does
// (TAccessibilityOn), with an update handler that keeps a copy of every
// event in place of the platform's bridge; both are undone when the log
// goes. One log at a time (Qt's handler is global). Header-only: the test
// program links Qt.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <vector>

#include "tests/support/AccessibilityOn.h"

namespace vorlix::test {

struct TAccessibleEventRecord {
  QAccessible::Event type = QAccessible::InvalidEvent;
  QObject* object = nullptr;
  int position = -1;  // text events: where the change is
  QString removed;    // text events
  QString inserted;   // text events
  int cursor = -1;    // text and caret events
  QVariant value;     // value changes
};

class TAccessibleEventLog {
 public:
  TAccessibleEventLog() : on_((Records().clear(), &Keep)) {}

  // Qt's accessibility is on (see TAccessibilityOn).
  bool Active() const { return TAccessibilityOn::Active(); }

  // The events of `object` of the given types, in order.
  std::vector<TAccessibleEventRecord> Of(const QObject* object,
                                         std::initializer_list<QAccessible::Event> types) const {
    std::vector<TAccessibleEventRecord> found;
    for (const TAccessibleEventRecord& record : Records()) {
      if (record.object != object) continue;
      for (const QAccessible::Event type : types)
        if (record.type == type) found.push_back(record);
    }
    return found;
  }
  void Clear() { Records().clear(); }

 private:
  static std::vector<TAccessibleEventRecord>& Records() {
    static std::vector<TAccessibleEventRecord> records;
    return records;
  }

  static void Keep(QAccessibleEvent* event) {
    TAccessibleEventRecord record;
    record.type = event->type();
    record.object = event->object();
    if (event->type() == QAccessible::TextInserted) {
      const auto* text = static_cast<QAccessibleTextInsertEvent*>(event);
      record.position = text->changePosition();
      record.inserted = text->textInserted();
      record.cursor = text->cursorPosition();
    } else if (event->type() == QAccessible::TextRemoved) {
      const auto* text = static_cast<QAccessibleTextRemoveEvent*>(event);
      record.position = text->changePosition();
      record.removed = text->textRemoved();
      record.cursor = text->cursorPosition();
    } else if (event->type() == QAccessible::TextUpdated) {
      const auto* text = static_cast<QAccessibleTextUpdateEvent*>(event);
      record.position = text->changePosition();
      record.removed = text->textRemoved();
      record.inserted = text->textInserted();
      record.cursor = text->cursorPosition();
    } else if (event->type() == QAccessible::TextCaretMoved) {
      record.cursor = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
    } else if (event->type() == QAccessible::ValueChanged) {
      record.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    }
    Records().push_back(record);
  }

  TAccessibilityOn on_;
};

}  // namespace vorlix::test
