// bench_report: how fast the clipboard report is built from a large log,
// side by side with copying the same log with memcpy in the same run.
//
// The log is 64 MiB of console lines, each with a "dsID" marker whose value
// gets masked, NUL bytes and near-markers ("dsid", "dsI"), so every stage of
// the builder works at full rate. Each figure is the best of several runs.
// Two baselines: memcpy into memory already written (the pure copy), and a
// copy into a new string, which like the report pays for fresh pages.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "report/ClipboardReport.h"

namespace {

constexpr std::size_t kLogBytes = 64u << 20;
constexpr int kRuns = 7;

std::string MarkerLog(std::size_t bytes) {
  static const char kLine[] =
      "\0dsID=0123456789abcdef0123456 box\0 dsid=x dsI \r\n"
      "cpu: MPC823 dsID:AB\0\0\0\0CDEFGHIJKLMNOPQRSTUVWXYZ\r\n";
  const std::string line(kLine, sizeof kLine - 1);
  std::string log;
  log.reserve(bytes + line.size());
  while (log.size() < bytes) log += line;
  log.resize(bytes);
  return log;
}

// Plain text with no marker and no NUL: the builder's best case.
std::string PlainLog(std::size_t bytes) {
  std::string log(bytes, 'x');
  for (std::size_t i = 78; i < bytes; i += 80) log[i] = '\r', log[i + 1] = '\n';
  return log;
}

template <typename TWork>
double BestSeconds(TWork work) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    best = std::min(best, taken.count());
  }
  return best;
}

// memcpy into a buffer that was written before: the pure copy.
double WarmCopySeconds(const std::string& log, std::vector<char>& target) {
  return BestSeconds([&] {
    std::memcpy(target.data(), log.data(), log.size());
    // Keep the copy observable so it cannot be left out.
    std::fprintf(stderr, "%s", target[log.size() / 2] == '\1' ? "." : "");
  });
}

// memcpy into freshly allocated memory, as any new copy of the log (and the
// report, which is a new string) must pay for: the copy plus the first touch
// of every page.
double FreshCopySeconds(const std::string& log, std::size_t& checksum) {
  return BestSeconds([&] {
    const std::string copy(log);
    checksum += static_cast<unsigned char>(copy[log.size() / 2]);
  });
}

// The masking step alone, over a copy of the log in a reused buffer.
double MaskSeconds(const std::string& log, std::string& target, std::size_t& checksum) {
  return BestSeconds([&] {
    std::memcpy(target.data(), log.data(), log.size());
    vorlix::MaskDsIdValues(target);
    checksum += static_cast<unsigned char>(target[log.size() / 2]);
  });
}

double ReportSeconds(const std::string& log, std::size_t& checksum) {
  return BestSeconds([&] {
    const std::string report = vorlix::BuildClipboardReport(log, "Bench OS");
    checksum += report.size() + static_cast<unsigned char>(report[log.size() / 2]);
  });
}

void PrintRow(const char* name, double seconds, double warmCopy, double freshCopy) {
  const double mibPerSecond = static_cast<double>(kLogBytes) / (1 << 20) / seconds;
  std::printf("%-34s %8.2f ms %8.0f MiB/s %8.2fx %8.2fx\n", name, seconds * 1e3, mibPerSecond,
              seconds / warmCopy, seconds / freshCopy);
}

}  // namespace

int main() {
  const std::string markerLog = MarkerLog(kLogBytes);
  const std::string plainLog = PlainLog(kLogBytes);
  std::vector<char> target(kLogBytes);
  std::string maskTarget(kLogBytes, ' ');
  std::size_t checksum = 0;

  const double warmCopy = WarmCopySeconds(markerLog, target);
  const double freshCopy = FreshCopySeconds(markerLog, checksum);
  const double markerReport = ReportSeconds(markerLog, checksum);
  const double plainReport = ReportSeconds(plainLog, checksum);
  const double markerMask = MaskSeconds(markerLog, maskTarget, checksum);

  std::printf("log: %zu MiB, best of %d runs (checksum %zu)\n", kLogBytes >> 20, kRuns, checksum);
  std::printf("%-34s %11s %14s %9s %9s\n", "what", "time", "throughput", "/memcpy", "/newcopy");
  PrintRow("memcpy, reused target (baseline)", warmCopy, warmCopy, freshCopy);
  PrintRow("copy into new string (baseline)", freshCopy, warmCopy, freshCopy);
  PrintRow("report, markers and NULs", markerReport, warmCopy, freshCopy);
  PrintRow("report, plain text", plainReport, warmCopy, freshCopy);
  PrintRow("memcpy + masking, reused target", markerMask, warmCopy, freshCopy);
  std::printf(
      "report on markers and NULs: %.2fx memcpy, %.2fx a copy into a new string "
      "(goal 5x)\n",
      markerReport / warmCopy, markerReport / freshCopy);
  return 0;
}
