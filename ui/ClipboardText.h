// The clipboard report as Unicode text. The report comes in parts
// (report/ClipboardReport.h): the log part and the appended block are in
// the program's 8-bit code page, the operating-system text is in the coding
// the platform gives it (UTF-8 on Linux), so each part is converted by its
// own mapping. Each character stands for one byte of the 8-bit report (a
// character of a UTF-8 operating-system text that the code page lacks, for
// a '?'), so the clipboard's writer (clipboard/TClipboardWriter.h) puts
// the report's very bytes on as its 8-bit form where the platform has one
// (Windows).
#pragma once

#include <QString>
#include <string>

#include "report/WindowsVersion.h"

namespace vorlix {

QString ClipboardReportText(const std::string& protokoll, const std::string& osText,
                            TOsTextCoding osCoding);

}  // namespace vorlix
