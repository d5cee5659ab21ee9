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

QFileDialog& TOpenDialog::Dialog() {
  if (dialog_.isNull()) {
    dialog_ = new QFileDialog(owner_);
    dialog_->setFileMode(QFileDialog::ExistingFile);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  }
  return *dialog_;
}

std::optional<QString> TOpenDialog::Ask() {
  QFileDialog& dialog = Dialog();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

}  // namespace vorlix
