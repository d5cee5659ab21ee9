#include "ui/TOpenDialog.h"

#include <QFileDialog>
#include <QSettings>

namespace vorlix {

namespace {

// Every user-scope settings file of the process goes to the read-only
// place; the program has none of its own.
void KeepSettingsOffDisk() {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(TOpenDialog::kNoSettingsPath));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromLatin1(TOpenDialog::kNoSettingsPath));
}

}  // namespace

TOpenDialog::TOpenDialog(QWidget* owner) : owner_(owner) { KeepSettingsOffDisk(); }

bool TOpenDialog::Execute() {
  const std::optional<QString> chosen =
      Answer ? Answer() : std::optional<QString>(QFileDialog::getOpenFileName(owner_));
  if (!chosen || chosen->isEmpty()) return false;
  fileName_ = *chosen;
  return true;
}

}  // namespace vorlix
