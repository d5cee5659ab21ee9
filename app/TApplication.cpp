#include "app/TApplication.h"

#include <QMessageBox>
#include <exception>

#include "app/DesktopIdentity.h"
#include "app/ErrorBoxText.h"
#include "serial/EComPort.h"

namespace vorlix {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(Title());
  setDesktopFileName(QString::fromLatin1(kDesktopFileName));
  setWindowIcon(ProgramIcon());
}

void TApplication::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
    // given up on purpose (the window is closing): nothing to show
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  }
}

QString TApplication::Title() const {
  return QString::fromStdString(ProgramTitle(applicationFilePath().toStdString()));
}

void TApplication::ShowErrorBox(const std::string& errorText) {
  const QString text = QString::fromStdString(ErrorBoxText(errorText));
  if (ErrorBoxOverride) {
    ErrorBoxOverride(Title(), text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, activeWindow());
  box.exec();
}

}  // namespace vorlix
