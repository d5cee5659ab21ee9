// bench_report: how fast the clipboard report is built from a large log,
// side by side with copying the same log with memcpy in the same run; then
// the masking alone on five kinds of log, next to a word-at-a-time search.
//
// The log is 64 MiB of console lines, each with a "dsID" marker whose value
// gets masked, NUL bytes and near-markers ("dsid", "dsI"), so every stage of
// the builder works at full rate. Each figure is the best of several runs.
// Two baselines: memcpy into memory already written (the pure copy), and a
// copy into a new string, which like the report pays for fresh pages.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "report/ClipboardReport.h"
#include "report/ReportSettings.h"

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

// ---- the marker search alone, three ways, on logs of several kinds ----

// A console log as the box prints it: boot lines, one "dsID" line every few
// kilobytes.
std::string ConsoleLog(std::size_t bytes) {
  static const char* const kLines[] = {
      "dbox2 bootloader 1.2 (c) 2001\r\n",
      "cpu: MPC823 at 66 MHz, bus 33 MHz\r\n",
      "flash: 8 MiB Intel 28F320J3 x2, sector size 128 KiB\r\n",
      "Ethernet eth0: MAC address 00:50:9c:12:34:56\r\n",
      "dsID: 45:00:00:00:12:34:56:78 (manufacturer 2)\r\n",
      "loading kernel from 0x10020000 ... done, 734512 bytes\r\n",
      "tuner: Philips SU1278 found at i2c address 0x61, demod AVIA 600\r\n",
      "dbox2> ",
      "dl 800000\r\n",
      "dl: loading image to 0x800000\r\n"};
  std::string log;
  log.reserve(bytes + 128);
  for (std::size_t i = 0; log.size() < bytes; ++i) {
    const std::size_t pick = i % 40 < 10 ? i % 10 : (i % 10 == 4 ? 5 : i % 10);
    log += kLines[pick];
  }
  log.resize(bytes);
  return log;
}

// What a wrong line rate shows: random bytes ('d' once in 256).
std::string NoiseLog(std::size_t bytes) {
  std::mt19937_64 random(7);
  std::string log(bytes, '\0');
  for (char& c : log) c = static_cast<char>(random());
  return log;
}

// The worst case for a search that stops at every first byte: "d" after "d".
std::string AdversarialLog(std::size_t bytes) {
  std::string log;
  log.reserve(bytes + 4);
  while (log.size() < bytes) log += "dsIddsId";
  log.resize(bytes);
  return log;
}

// The baseline of the report's plain search: the word-at-a-time search it
// used before, eight starting positions per step, found by comparing four
// overlapping words with the marker's bytes.
std::size_t WordFind(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kEvery = 0x0101010101010101ULL;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const auto load = [](const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  };
  const auto spread = [](char c) { return kEvery * static_cast<unsigned char>(c); };
  const std::string_view marker = vorlix::kMaskMarker;
  for (; from + 11 <= text.size(); from += 8) {
    const char* at = text.data() + from;
    const std::uint64_t diff = (load(at) ^ spread(marker[0])) | (load(at + 1) ^ spread(marker[1])) |
                               (load(at + 2) ^ spread(marker[2])) |
                               (load(at + 3) ^ spread(marker[3]));
    const std::uint64_t zero = ~(((diff & kLow7) + kLow7) | diff | kLow7);
    if (zero != 0) return from + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
  }
  return text.find(marker, from);
}

// The masking loop of the report over `find`; returns the markers found.
template <typename TFind>
std::size_t MaskWith(std::string& text, TFind find) {
  std::size_t from = 0, found = 0;
  for (;;) {
    const std::size_t at = find(text, from);
    if (at == std::string_view::npos) return found;
    ++found;
    const std::size_t start = std::min(at + 5, text.size());
    const std::size_t count = std::min(vorlix::kMaskLength, text.size() - start);
    std::copy_n(vorlix::kMaskText.begin(), count,
                text.begin() + static_cast<std::ptrdiff_t>(start));
    from = start + count;
  }
}

template <typename TMask>
double MaskOnlySeconds(const std::string& log, std::string& target, TMask mask) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    std::memcpy(target.data(), log.data(), log.size());
    const auto start = std::chrono::steady_clock::now();
    mask(target);
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    best = std::min(best, taken.count());
  }
  return best;
}

// The report's masking (a plain search) next to the same loop over the
// word-at-a-time search, on each kind of log; both must mask alike.
void CompareSearches(std::string& target) {
  struct TKind {
    const char* name;
    std::string log;
  };
  const TKind kinds[] = {{"console log (boot lines, dsID)", ConsoleLog(kLogBytes)},
                         {"markers, near-markers and NULs", MarkerLog(kLogBytes)},
                         {"plain text", PlainLog(kLogBytes)},
                         {"noise (wrong line rate)", NoiseLog(kLogBytes)},
                         {"adversarial (\"dsIddsId\"...)", AdversarialLog(kLogBytes)}};
  std::printf("\nmasking alone, %zu MiB, best of %d runs (goal for a user: well under 100 ms)\n",
              kLogBytes >> 20, kRuns);
  std::printf("%-34s %12s %14s %8s %9s\n", "log", "the report's", "word-at-a-time", "ratio",
              "markers");
  std::string wordResult(kLogBytes, ' ');
  for (const TKind& kind : kinds) {
    std::size_t markers = 0;
    const double word = MaskOnlySeconds(
        kind.log, wordResult, [&](std::string& text) { markers = MaskWith(text, WordFind); });
    const double plain = MaskOnlySeconds(kind.log, target, vorlix::MaskDsIdValues);
    std::printf("%-34s %9.2f ms %11.2f ms %7.2fx %9zu%s\n", kind.name, plain * 1e3, word * 1e3,
                plain / word, markers, target == wordResult ? "" : " (RESULTS DIFFER)");
  }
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
  CompareSearches(maskTarget);
  return 0;
}
