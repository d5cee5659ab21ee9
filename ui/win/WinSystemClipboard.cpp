// The window's side of the Windows clipboard (WinClipboard.h does the
// system calls): the form's window owns the contents, and a clipboard that
// stays locked raises the design's error, so the application object shows
// it in the error box.
#include <windows.h>

#include <QWidget>

#include "ui/SystemClipboard.h"
#include "ui/win/WinClipboard.h"

namespace vorlix {

std::size_t PutReportOnClipboard(QWidget& owner, const std::string& protokoll,
                                 const std::string& osText, TOsTextCoding osCoding) {
  const win::TClipboardTexts texts = win::ClipboardReportTexts(protokoll, osText, osCoding);
  if (!win::SetClipboardTexts(reinterpret_cast<HWND>(owner.window()->winId()), texts)) {
    throw EClipboardException();
  }
  return texts.codePage.size();
}

}  // namespace vorlix
