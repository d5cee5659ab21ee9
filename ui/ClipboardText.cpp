/*
 * Joins the clipboard report from separately converted pieces, since one conversion over the whole
 * would misread an operating-system text in UTF-8.
 */
#include "ui/ClipboardText.h"

#include "report/ClipboardReport.h"
#include "text/CodePage.h"

namespace vorlix {

namespace {

QString FromCodePage(const std::string& bytes) {
  return QString::fromStdU16String(CodePageToUtf16(bytes));
}

}  // namespace

QString ClipboardReportText(const std::string& protokoll, const std::string& osText,
                            TOsTextCoding osCoding) {
  const TReportBlock block = ReportBlock();
  // Only this piece depends on osCoding; the explicit size keeps the conversion from relying on a
  // terminating NUL.
  const QString os = osCoding == TOsTextCoding::kUtf8
                         ? QString::fromUtf8(osText.data(), static_cast<qsizetype>(osText.size()))
                         : FromCodePage(osText);
  return FromCodePage(ReportLogPart(protokoll)) + FromCodePage(block.beforeOsText) + os +
         FromCodePage(block.afterOsText);
}

}  // namespace vorlix
