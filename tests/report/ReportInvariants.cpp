// The checks in the order a reader would make them: the length, the block at
// the end, then every byte of the log part as unmasked or masked.
#include "ReportInvariants.h"

#include <string_view>
#include <vector>

namespace vorlix::test {

namespace {

constexpr std::string_view kMask = "www.vorlix.example     ";

// For each log position, the mask byte it must hold, or -1 when it must hold
// the log's own byte. The stretches are taken from the report's log part.
std::vector<int> MaskedBytes(std::string_view logPart) {
  std::vector<int> expected(logPart.size(), -1);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = logPart.find("dsID", from);
    if (at == std::string_view::npos) break;
    for (std::size_t k = 0; k < kMask.size() && at + 5 + k < logPart.size(); ++k) {
      expected[at + 5 + k] = static_cast<unsigned char>(kMask[k]);
    }
    from = at + 5;
  }
  return expected;
}

std::string Describe(std::size_t position, const char* what) {
  return std::string(what) + " at position " + std::to_string(position);
}

}  // namespace

std::string ExpectedBlock(const std::string& osText) {
  return "\r\n------ Zusatzinformationen ------"
         "\r\nBetriebssystem: " +
         osText +
         "\r\nVORLIX Version: " VORLIX_VERSION
         "\r\n------ Powered by www.vorlix.example ------";
}

std::string CheckReportInvariants(const std::string& log, const std::string& osText,
                                  const std::string& report) {
  const std::string block = ExpectedBlock(osText);
  if (report.size() != log.size() + block.size()) return "report length is not log plus block";
  if (report.compare(log.size(), std::string::npos, block) != 0) return "block differs";
  const std::string_view logPart(report.data(), log.size());
  const std::vector<int> masked = MaskedBytes(logPart);
  for (std::size_t i = 0; i < log.size(); ++i) {
    const unsigned char got = static_cast<unsigned char>(logPart[i]);
    if (masked[i] >= 0) {
      if (got != masked[i]) return Describe(i, "masked byte is not the mask text's");
    } else {
      const unsigned char want = log[i] == '\0' ? ' ' : static_cast<unsigned char>(log[i]);
      if (got != want) return Describe(i, "unmasked byte differs from the log");
    }
  }
  return {};
}

}  // namespace vorlix::test
