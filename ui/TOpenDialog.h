// TOpenDialog: the platform's file-open dialog with its default settings (no
// file-type filter, no preset folder or title). Tests answer it through
// Answer instead of showing it.
//
// The program writes no file, but Qt's file dialog keeps its history, last
// folder and view in the user's Qt settings file (QtProject.conf under
// ~/.config on Linux), written when a dialog goes. So one dialog is kept for
// the whole run, and its history, folder and view carry over from one "dl"
// to the next as the settings would carry them; and the user-scope settings
// files of this process are pointed at a read-only place (NoSettingsPath),
// where nothing is read from and the dialog's write fails quietly. (On
// Windows Qt keeps those settings in the registry, which this leaves as it is.)
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace vorlix {

class TOpenDialog {
 public:
  // A place in Qt's resource system: read-only, holds nothing.
  static constexpr char kNoSettingsPath[] = ":/vorlix/no-settings";

  explicit TOpenDialog(QWidget* owner);

  // Shows the dialog; true with FileName() set when a file was chosen.
  bool Execute();
  const QString& FileName() const { return fileName_; }

  // The dialog kept for the run (made on first use); owned by the owner.
  QFileDialog& Dialog();

  // When set, Execute() asks this instead of showing the dialog; nothing
  // means the user cancelled.
  std::function<std::optional<QString>()> Answer;

 private:
  std::optional<QString> Ask();

  QWidget* owner_;
  QPointer<QFileDialog> dialog_;
  QString fileName_;
};

}  // namespace vorlix
