// How it works: the log is copied in small chunks with NUL turned into a
// blank, so every byte of the report is written once; then the markers are
// searched with a plain substring search from where the previous masked
// stretch ends, so nothing is rescanned. The search skips to each 'd' with
// memchr: a console log of 64 MiB takes a few tens of milliseconds; a log
// made of little else than 'd' bytes takes longer, but no box prints one
// (bench/report measures both).
#include "report/ClipboardReport.h"

#include <algorithm>
#include <string_view>

#include "report/ReportSettings.h"

namespace vorlix {

namespace {

// The log's bytes with every NUL replaced by a blank, with room for `extra`.
// Goes through a small buffer so the (fresh) report memory is written once.
std::string CopyWithoutNul(const std::string& protokoll, std::size_t extra) {
  constexpr std::size_t kChunk = 4096;
  std::string copy;
  copy.reserve(protokoll.size() + extra);
  char chunk[kChunk];
  for (std::size_t at = 0; at < protokoll.size(); at += kChunk) {
    const std::size_t count = std::min(kChunk, protokoll.size() - at);
    const auto from = protokoll.begin() + static_cast<std::ptrdiff_t>(at);
    std::transform(from, from + static_cast<std::ptrdiff_t>(count), chunk,
                   [](char c) { return c == '\0' ? ' ' : c; });
    copy.append(chunk, count);
  }
  return copy;
}

std::size_t BlockSize(const std::string& osText) {
  return 4 * kLineBreak.size() + kBlockHeading.size() + kOsLabel.size() + osText.size() +
         kVersionLine.size() + kPoweredByPrefix.size() + kMakerWebAddress.size() +
         kPoweredBySuffix.size();
}

void AppendBeforeOsText(std::string& text) {
  text.append(kLineBreak).append(kBlockHeading).append(kLineBreak).append(kOsLabel);
}

void AppendAfterOsText(std::string& text) {
  text.append(kLineBreak).append(kVersionLine);
  text.append(kLineBreak).append(kPoweredByPrefix).append(kMakerWebAddress);
  text.append(kPoweredBySuffix);
}

}  // namespace

// The search goes on over the masked text from just after the kept
// characters. No marker can begin inside the stretch just written, as the mask
// text holds no byte of the marker, so the search resumes after the stretch:
// the same markers are found, and the freshly written bytes are not read back.
void MaskDsIdValues(std::string& text) {
  static_assert(kMaskText.find_first_of(kMaskMarker) == std::string_view::npos,
                "no marker can begin inside a masked stretch");
  constexpr std::size_t kKept = kMaskMarker.size() + kMaskGap;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = std::string_view(text).find(kMaskMarker, from);
    if (at == std::string_view::npos) return;
    const std::size_t start = std::min(at + kKept, text.size());
    const std::size_t count = std::min(kMaskLength, text.size() - start);
    std::copy_n(kMaskText.begin(), count, text.begin() + static_cast<std::ptrdiff_t>(start));
    from = start + count;
  }
}

std::string ReportLogPart(const std::string& protokoll) {
  std::string part = CopyWithoutNul(protokoll, 0);
  MaskDsIdValues(part);
  return part;
}

TReportBlock ReportBlock() {
  TReportBlock block;
  AppendBeforeOsText(block.beforeOsText);
  AppendAfterOsText(block.afterOsText);
  return block;
}

std::string BuildClipboardReport(const std::string& protokoll, const std::string& osText) {
  std::string report = CopyWithoutNul(protokoll, BlockSize(osText));
  MaskDsIdValues(report);
  AppendBeforeOsText(report);
  report.append(osText);
  AppendAfterOsText(report);
  return report;
}

}  // namespace vorlix
