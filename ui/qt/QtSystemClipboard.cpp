// Qt's clipboard: on Linux it hands the text to the display server, which
// cannot refuse it.
#include <QClipboard>
#include <QGuiApplication>

#include "ui/ClipboardText.h"
#include "ui/SystemClipboard.h"

namespace vorlix {

void PutReportOnClipboard(QWidget&, const std::string& protokoll, const std::string& osText,
                          TOsTextCoding osCoding) {
  QGuiApplication::clipboard()->setText(ClipboardReportText(protokoll, osText, osCoding));
}

}  // namespace vorlix
