// TOpenDialog: the platform's file-open dialog with its default settings (no
// file-type filter, no preset folder or title). Tests answer it through
// Answer instead of showing it.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vorlix {

class TOpenDialog {
 public:
  explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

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
