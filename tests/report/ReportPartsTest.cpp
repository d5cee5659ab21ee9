// The operating-system text's place in the report, for reading it in its
// own coding.
#include <gtest/gtest.h>

#include <string>

#include "report/ClipboardReport.h"

namespace vorlix {
namespace {

TEST(OsTextOffset, PointsAtTheOperatingSystemText) {
  const std::string logs[] = {"", std::string("a\0b", 3), "dsID=0123456789012345678901234 x"};
  const std::string osTexts[] = {"", "Debian GNU/Linux 12 (bookworm)",
                                 "Fedora \xC3\x9C"
                                 "ber"};
  for (const auto& log : logs) {
    for (const auto& os : osTexts) {
      const std::string report = BuildClipboardReport(log, os);
      const std::size_t at = OsTextOffset(log.size());
      EXPECT_EQ(report.substr(at - 16, 16), "Betriebssystem: ") << log << os;
      EXPECT_EQ(report.substr(at, os.size() + 2), os + "\r\n") << log << os;
    }
  }
}

}  // namespace
}  // namespace vorlix
