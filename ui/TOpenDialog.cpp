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
  const std::optional<QString> chosen = Answer ? Answer() : Ask();
  if (!chosen || chosen->isEmpty()) return false;
  fileName_ = *chosen;
  return true;
}

// A dialog of its own each time, as Qt's static getOpenFileName makes one,
// given the state the last one was left in.
std::optional<QString> TOpenDialog::Ask() {
  QFileDialog dialog(owner_);
  if (!state_.isEmpty()) dialog.restoreState(state_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  state_ = dialog.saveState();
  const QStringList files = dialog.selectedFiles();
  if (!accepted || files.isEmpty()) return std::nullopt;
  return files.first();
}

}  // namespace vorlix
