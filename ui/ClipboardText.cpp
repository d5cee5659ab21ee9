#include "ui/ClipboardText.h"

#include "report/ClipboardReport.h"
#include "text/Cp1252.h"

namespace vorlix {

namespace {

QString FromCp1252(const std::string& bytes) {
  return QString::fromStdU16String(Cp1252ToUtf16(bytes));
}

}  // namespace

QString ClipboardReportText(const std::string& protokoll, const std::string& osText,
                            TOsTextCoding osCoding) {
  const std::string report = BuildClipboardReport(protokoll, osText);
  const std::size_t at = OsTextOffset(protokoll.size());
  const QString os = osCoding == TOsTextCoding::kUtf8
                         ? QString::fromUtf8(osText.data(), static_cast<qsizetype>(osText.size()))
                         : FromCp1252(osText);
  return FromCp1252(report.substr(0, at)) + os + FromCp1252(report.substr(at + osText.size()));
}

}  // namespace vorlix
