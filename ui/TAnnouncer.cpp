/*
 * Passes spoken messages to assistive technology through an invisible object with its own
 * accessible interface. Say stores the text and then raises events; a client that follows them
 * reaches TAnnouncerAccessible, which reads the text back from the announcer. The constructor
 * registers the factory that builds this interface, so it is in place before the first Say.
 */
#include "ui/TAnnouncer.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace vorlix {

namespace {

// The notification: named by its text, its value the same text (what UI
// Automation's notification carries).
class TAnnouncerAccessible : public QAccessibleObject, public QAccessibleValueInterface {
 public:
  explicit TAnnouncerAccessible(TAnnouncer* announcer) : QAccessibleObject(announcer) {}

  TAnnouncer* Announcer() const { return static_cast<TAnnouncer*>(object()); }

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast picks the value base explicitly: with two base classes its address can differ from
    // this, and the void* result would hide that.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleObject::interface_cast(type);
  }
  QAccessibleInterface* parent() const override {
    // The announcer is no widget, so its place in the accessible tree is taken from the owner's
    // interface.
    return QAccessible::queryAccessibleInterface(Announcer()->Owner());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }
  QString text(QAccessible::Text type) const override {
    return type == QAccessible::Name ? Announcer()->Text() : QString();
  }

  QVariant currentValue() const override { return Announcer()->Text(); }
  void setCurrentValue(const QVariant&) override {}  // what was said stays said
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }
};

QAccessibleInterface* AnnouncerFactory(const QString& key, QObject* object) {
  if (key != QLatin1String(TAnnouncer::staticMetaObject.className())) return nullptr;
  auto* announcer = qobject_cast<TAnnouncer*>(object);
  return announcer != nullptr ? new TAnnouncerAccessible(announcer) : nullptr;
}

}  // namespace

TAnnouncer::TAnnouncer(QWidget* owner) : QObject(owner) {
  // A function-local static, so the factory is installed once however many announcers are made.
  static const bool installed = [] {
    QAccessible::installFactory(&AnnouncerFactory);
    return true;
  }();
  (void)installed;
  setObjectName("TAnnouncer");
}

// The cast holds as long as the parent remains the widget given to the constructor.
QWidget* TAnnouncer::Owner() const { return static_cast<QWidget*>(parent()); }

void TAnnouncer::Say(const QString& text) {
  // Stored before the test and the events: the interface reads text_ when asked, so a client that
  // answers an event, or starts later, finds the latest message.
  text_ = text;
  if (!QAccessible::isActive()) return;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);  // AT-SPI: read by Orca
  QAccessible::updateAccessibility(&shown);
  QAccessibleValueChangeEvent said(this, text);  // UI Automation: its notification event
  QAccessible::updateAccessibility(&said);
}

}  // namespace vorlix
