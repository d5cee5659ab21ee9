// TOpenDialog: the platform's file-open dialog with its default settings (no
// file-type filter, no preset folder or title). Tests answer it through
// Answer instead of showing it.
//
// The program writes no file, but Qt's file dialog keeps its history, last
// folder and view in the user's Qt settings file (QtProject.conf under
// ~/.config on Linux), written when a dialog goes. So the user-scope
// settings files of this process are pointed at a read-only place
// (kNoSettingsPath), where nothing is read from and the dialog's write
// fails quietly. Within the run the dialog still opens in the folder it
// was last left in (Qt keeps that in memory). (On Windows Qt keeps those
// settings in the registry, which this leaves as it is.)
#pragma once

#include <QString>
#include <functional>
#include <optional>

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

  // When set, Execute() asks this instead of showing the dialog; nothing
  // means the user cancelled.
  std::function<std::optional<QString>()> Answer;

 private:
  QWidget* owner_;
  QString fileName_;
};

}  // namespace vorlix
