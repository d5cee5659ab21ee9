// The clipboard report: the receive log as 8-bit text with every NUL shown as
// a blank and the value after each "dsID" marker masked, followed by a block
// that names the operating system and the program's version.
//
// Pure and linear in the log's length: bytes in, bytes out. The log is a byte
// string that may hold NUL bytes; it is never treated as a C string.
#pragma once

#include <cstddef>
#include <string>

namespace vorlix {

// The report for `protokoll`, with `osText` after "Betriebssystem: ".
// Promises: the result is the log's length plus the block; byte i of the log
// is copied (NUL as blank) unless it lies in a masked stretch, where it holds
// the mask text's byte; the block follows, each line preceded by CR LF,
// nothing after the last line. Same input, same report.
std::string BuildClipboardReport(const std::string& protokoll, const std::string& osText);

// The report in its parts, for a caller that reads each in its own coding
// (the operating-system text may come in another one than the log):
// BuildClipboardReport(log, os) is ReportLogPart(log) + beforeOsText + os +
// afterOsText.
std::string ReportLogPart(const std::string& protokoll);
struct TReportBlock {
  std::string beforeOsText;  // from the first line break to "Betriebssystem: "
  std::string afterOsText;   // the version and "Powered by" lines
};
TReportBlock ReportBlock();

// The masking step alone, in place; the length of `text` never changes.
// Searches "dsID" (exact bytes) from position p; for a marker at a, the
// marker and the byte after it stay, the next 23 bytes (cut at the end) get
// the mask text, and the search goes on from a + 5 over the masked text.
void MaskDsIdValues(std::string& text);

}  // namespace vorlix
