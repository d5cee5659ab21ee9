// TOpenDialog: the platform's file-open dialog with its default settings (no
// file-type filter, no preset folder or title). Tests answer it through
// Answer instead of showing it.
//
// The program writes no file, but Qt's file dialog keeps its history, last
// folder and view in the user's Qt settings (QtProject.conf under ~/.config
// on Linux, the registry on Windows), written when a dialog goes; they are
// left as they were (ui/DialogSettings.h). Within the run the dialog keeps
// what those settings keep (folder, history, view, column widths): each
// dialog starts from the state the last one was left in (State()).
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vorlix {

class TOpenDialog {
 public:
  explicit TOpenDialog(QWidget* owner);

  // Shows the dialog; true with FileName() set when a file was chosen.
  bool Execute();
  const QString& FileName() const { return fileName_; }
  // The state the last dialog was left in (Qt's saveState: folder,
  // history, view); empty before the first.
  const QByteArray& State() const { return state_; }

  // When set, Execute() asks this instead of showing the dialog; nothing
  // means the user cancelled.
  std::function<std::optional<QString>()> Answer;

 private:
  std::optional<QString> Ask();

  QWidget* owner_;
  QString fileName_;
  QByteArray state_;
};

}  // namespace vorlix
