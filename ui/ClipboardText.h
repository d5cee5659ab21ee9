// The clipboard report as Unicode text. The report is bytes: the log and
// the appended block's own texts are Windows-1252, the operating-system
// text is in the coding the platform gives it (UTF-8 on Linux), so each
// part is converted by its own mapping.
#pragma once

#include <QString>
#include <string>

#include "report/WindowsVersion.h"

namespace vorlix {

QString ClipboardReportText(const std::string& protokoll, const std::string& osText,
                            TOsTextCoding osCoding);

}  // namespace vorlix
