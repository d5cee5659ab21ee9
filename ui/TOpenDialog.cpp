#include "ui/TOpenDialog.h"

#include <QFileDialog>

#include "ui/DialogSettings.h"

namespace vorlix {

TOpenDialog::TOpenDialog(QWidget* owner) : owner_(owner) { KeepDialogSettingsOffDisk(); }

bool TOpenDialog::Execute() {
  const std::optional<QString> chosen = Answer ? Answer() : Ask();
  if (!chosen || chosen->isEmpty()) return false;
  fileName_ = *chosen;
  return true;
}

// A dialog of its own each time, as Qt's static getOpenFileName makes one,
// given the state the last one was left in. The user's Qt settings are
// noted before the dialog reads them and put back once it has written them
// (its destructor).
std::optional<QString> TOpenDialog::Ask() {
  const TDialogSettingsKeeper keeper;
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
