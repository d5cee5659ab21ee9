// TApplication: the application object. Every handler of the program runs
// through Guard(): an error raised in it ends that handler, is shown in the
// standard error box (critical icon, one OK button, modal, titled with the
// program's title) and the program goes on. No error unwinds through Qt.
#pragma once

#include <QApplication>
#include <QLocale>
#include <exception>
#include <functional>
#include <string>

namespace vorlix {

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  // Loads Qt's own translations (file dialog, message box buttons) for
  // `locale` from Qt's translations folder; true when one was found. Qt's
  // texts stay English where none is installed.
  bool LoadQtTranslations(const QLocale& locale);

  // Runs `handler`; shows any error it raises in the error box.
  void Guard(const std::function<void()>& handler);

  // Shows `errorText` in the standard error box and returns when it is
  // closed. A `detail` (UTF-8) is shown below it as the box's informative
  // text; the box's own text stays exactly the error's.
  void ShowErrorBox(const std::string& errorText, const std::string& detail = {});

  // Gives the detail Guard() shows for an error (the device and the
  // system's reason, say), "" for none. Unset: no detail.
  std::function<std::string(const std::exception&)> ErrorDetail;

  // The title of the error box (the program's title).
  QString Title() const;

  // Replaces the error box, e.g. by a recorder in tests; empty restores it.
  std::function<void(const QString& title, const QString& text)> ErrorBoxOverride;
};

}  // namespace vorlix
