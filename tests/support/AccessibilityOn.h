// TAccessibilityOn: Qt's accessibility switched on for a test or a
// benchmark, as a screen reader's bridge switches it on, with an update
// handler of the caller's taking the events in the bridge's place; both
// are undone when it goes. Header-only: the program links Qt.
//
// Qt 6.4 hands events to an update handler only while its platform's
// accessibility is active (QAccessible::isActive), and offers no public
// way to make it active without a screen reader's bus: QAccessible's own
// setActive only tells observers. Its own accessibility tests switch it on
// through the platform's interface; so does this, declaring the three
// symbols it uses as Qt 6 exports them (Qt's private API). On the
// offscreen platform the platform's accessibility is Qt's default one,
// which QPlatformIntegration::accessibility() returns. Active() tells
// whether it took.
#pragma once

#include <QAccessible>

class QPlatformAccessibility {
 public:
  void setActive(bool active);
};

class QPlatformIntegration {
 public:
  QPlatformAccessibility* accessibility() const;
};

class QGuiApplicationPrivate {
 public:
  static QPlatformIntegration* platform_integration;
};

namespace vorlix::test {

class TAccessibilityOn {
 public:
  explicit TAccessibilityOn(QAccessible::UpdateHandler handler) {
    previous_ = QAccessible::installUpdateHandler(handler);
    SetActive(true);
  }
  ~TAccessibilityOn() {
    SetActive(false);
    QAccessible::installUpdateHandler(previous_);
  }
  TAccessibilityOn(const TAccessibilityOn&) = delete;
  TAccessibilityOn& operator=(const TAccessibilityOn&) = delete;

  // Switches Qt's accessibility off (as when the screen reader goes) and on.
  static void SetActive(bool active) {
    QGuiApplicationPrivate::platform_integration->accessibility()->setActive(active);
  }
  static bool Active() { return QAccessible::isActive(); }

 private:
  QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace vorlix::test
