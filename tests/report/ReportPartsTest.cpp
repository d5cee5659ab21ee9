// The report in its parts, for reading the operating-system text in its
// own coding: the parts put together are the whole report.
#include <gtest/gtest.h>

#include <string>

#include "report/ClipboardReport.h"

namespace vorlix {
namespace {

TEST(ReportParts, TogetherAreTheWholeReport) {
  const std::string logs[] = {"", std::string("a\0b", 3), "dsID=0123456789012345678901234 x"};
  const std::string osTexts[] = {"", "Debian GNU/Linux 12 (bookworm)",
                                 "Fedora \xC3\x9C"
                                 "ber"};
  const TReportBlock block = ReportBlock();
  for (const auto& log : logs) {
    for (const auto& os : osTexts) {
      EXPECT_EQ(ReportLogPart(log) + block.beforeOsText + os + block.afterOsText,
                BuildClipboardReport(log, os))
          << log << os;
    }
  }
}

TEST(ReportParts, TheBlockIsSplitAtTheOperatingSystemText) {
  const TReportBlock block = ReportBlock();
  EXPECT_EQ(block.beforeOsText, "\r\n------ Zusatzinformationen ------\r\nBetriebssystem: ");
  EXPECT_EQ(block.afterOsText.substr(0, 2), "\r\n");
  EXPECT_EQ(block.afterOsText.find("Betriebssystem"), std::string::npos);
}

TEST(ReportParts, TheLogPartIsMaskedWithNulAsBlank) {
  EXPECT_EQ(ReportLogPart(std::string("a\0dsID=0123456789012345678901234 x", 34)),
            "a dsID=www.vorlix.example     34 x");
}

}  // namespace
}  // namespace vorlix
