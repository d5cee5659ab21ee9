// Qt's clipboard: on Linux it hands the text to the display server, which
// cannot refuse it.
#include <QClipboard>
#include <QGuiApplication>

#include "ui/ClipboardText.h"
#include "ui/SystemClipboard.h"

namespace vorlix {

// Every character of the report stands for one byte of its 8-bit text.
std::size_t PutReportOnClipboard(QWidget&, const std::string& protokoll, const std::string& osText,
                                 TOsTextCoding osCoding) {
  const QString report = ClipboardReportText(protokoll, osText, osCoding);
  QGuiApplication::clipboard()->setText(report);
  return static_cast<std::size_t>(report.size());
}

}  // namespace vorlix
