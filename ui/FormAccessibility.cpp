/*
 * Feeds the design's accessibility rows into Qt's widgets and supplies the main window's own
 * accessible interface through a factory that Qt calls back.
 */
#include "ui/FormAccessibility.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

#include "ui/frmcomportbox.h"

namespace vorlix {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The control or label named `name` (it exists: names come from the design).
template <typename T>
T* Find(QWidget* window, std::string_view name) {
  return window->findChild<T*>(Text(name));
}

QAccessibleInterface* WindowFactory(const QString& key, QObject* object) {
  // Qt offers class names to the installed factories; nullptr declines, so that other classes keep
  // their usual interface.
  if (key != QLatin1String(TFormComport::staticMetaObject.className())) return nullptr;
  auto* window = qobject_cast<TFormComport*>(object);
  return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&WindowFactory);
    return true;
  }();
  (void)installed;
}

void SetUpAccessibility(QWidget* window) {
  for (const TAccessibleDesign& row : kAccessibleControls) {
    // Each row must name a control that exists in the window, as the pointer is used untested.
    QWidget* control = Find<QWidget>(window, row.control);
    // An empty field is skipped rather than set, which leaves Qt's own value in place.
    if (!row.label.empty()) Find<QLabel>(window, row.label)->setBuddy(control);
    if (!row.name.empty()) control->setAccessibleName(Text(row.name));
    if (!row.description.empty()) control->setAccessibleDescription(Text(row.description));
  }
}

}  // namespace vorlix
