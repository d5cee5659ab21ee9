/*
 * Gives the application its name and icon at construction and turns exceptions from handlers into
 * error boxes. Guard catches the exception and passes its text, with what ErrorDetail adds, to
 * ShowErrorBox. That completes the text and hands it either to ErrorBoxOverride or to a modal box.
 */
#include "app/TApplication.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <exception>

#include "app/DesktopIdentity.h"
#include "app/ErrorBoxText.h"

namespace vorlix {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(Title());
  setDesktopFileName(QString::fromLatin1(kDesktopFileName));
  setWindowIcon(ProgramIcon());
}

// qt_<language> pulls in the modules' files (qtbase_<language> and so on).
bool TApplication::LoadQtTranslations(const QLocale& locale) {
  auto* translator = new QTranslator(this);
  if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // The parent would otherwise keep the unused translator until the application ends.
    delete translator;
    return false;
  }
  installTranslator(translator);
  return true;
}

void TApplication::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    // ErrorDetail is tested first because calling an empty std::function throws.
    ShowErrorBox(error.what(), ErrorDetail ? ErrorDetail(error) : std::string());
  }
}

QString TApplication::Title() const {
  return QString::fromStdString(ProgramTitle(applicationFilePath().toStdString()));
}

void TApplication::ShowErrorBox(const std::string& errorText, const std::string& detail) {
  const QString text = QString::fromStdString(ErrorBoxText(errorText));
  if (ErrorBoxOverride) {
    // The override receives the completed text but not the detail.
    ErrorBoxOverride(Title(), text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, activeWindow());
  if (!detail.empty()) box.setInformativeText(QString::fromStdString(detail));
  box.exec();
}

}  // namespace vorlix
