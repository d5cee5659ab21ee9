// libFuzzer target: any byte string as the receive log. The report must keep
// every promise of BuildClipboardReport (length, block, masked and unmasked
// bytes) and come out the same when built twice; a broken promise aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReportInvariants.h"
#include "report/ClipboardReport.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "report invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string log(reinterpret_cast<const char*>(data), size);
  const std::string osText("Fuzz OS\0 line", 13);
  const std::string report = vorlix::BuildClipboardReport(log, osText);
  const std::string problem = vorlix::test::CheckReportInvariants(log, osText, report);
  if (!problem.empty()) Fail(problem);
  if (vorlix::BuildClipboardReport(log, osText) != report) Fail("second report differs");
  return 0;
}
