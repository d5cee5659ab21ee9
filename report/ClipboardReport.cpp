// How it works: the log is copied in small chunks with NUL turned into a
// blank, so every byte of the report is written once; then the markers are
// searched from where the previous masked stretch ends. The search tests
// eight starting positions per step with a few word operations, so a log
// dense with markers or 'd' bytes costs no more than a plain one per byte,
// and nothing is rescanned: the whole report is linear in the log's length.
#include "report/ClipboardReport.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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

// Marker search, eight starting positions per step: byte k of the word read
// at position i + m is the text's byte i + m + k, so when the four words read
// at i..i+3 are compared bytewise with "d", "s", "I" and "D" spread over a
// word, a byte k that matches in all four marks a marker at i + k.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7FULL;

// 0x80 in every byte of `word` that is zero, 0 in every other byte (exact:
// no carry passes from one byte to the next).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
  return ~(((word & kLow7Bits) + kLow7Bits) | word | kLow7Bits);
}

std::uint64_t LoadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

constexpr std::uint64_t Spread(char c) { return kEveryByte * static_cast<unsigned char>(c); }

// Flags for the markers starting at at[0..7]; reads at[0..10].
std::uint64_t MarkerFlags(const char* at) {
  static_assert(kMaskMarker.size() == 4, "the test below spells out four bytes");
  return ZeroBytes(
      (LoadWord(at) ^ Spread(kMaskMarker[0])) | (LoadWord(at + 1) ^ Spread(kMaskMarker[1])) |
      (LoadWord(at + 2) ^ Spread(kMaskMarker[2])) | (LoadWord(at + 3) ^ Spread(kMaskMarker[3])));
}

// The offset, in memory order, of the first flagged byte of nonzero `flags`.
std::size_t FirstFlagged(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(flags)) / 8;
  }
}

// The first marker at or after `from`, or npos: the same answer as
// text.find(kMaskMarker, from), without a call per 'd' in the text.
std::size_t FindMarker(std::string_view text, std::size_t from) {
  constexpr std::size_t kStep = sizeof(std::uint64_t);
  constexpr std::size_t kReach = kStep + kMaskMarker.size() - 1;
  for (; from + kReach <= text.size(); from += kStep) {
    const std::uint64_t flags = MarkerFlags(text.data() + from);
    if (flags != 0) return from + FirstFlagged(flags);
  }
  return text.find(kMaskMarker, from);
}

std::size_t BlockSize(const std::string& osText) {
  return 4 * kLineBreak.size() + kBlockHeading.size() + kOsLabel.size() + osText.size() +
         kVersionLine.size() + kPoweredByPrefix.size() + kMakerWebAddress.size() +
         kPoweredBySuffix.size();
}

void AppendBlock(std::string& report, const std::string& osText) {
  report.append(kLineBreak).append(kBlockHeading);
  report.append(kLineBreak).append(kOsLabel).append(osText);
  report.append(kLineBreak).append(kVersionLine);
  report.append(kLineBreak).append(kPoweredByPrefix).append(kMakerWebAddress);
  report.append(kPoweredBySuffix);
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
    const std::size_t at = FindMarker(text, from);
    if (at == std::string_view::npos) return;
    const std::size_t start = std::min(at + kKept, text.size());
    const std::size_t count = std::min(kMaskLength, text.size() - start);
    std::copy_n(kMaskText.begin(), count, text.begin() + static_cast<std::ptrdiff_t>(start));
    from = start + count;
  }
}

std::size_t OsTextOffset(std::size_t protokollSize) {
  return protokollSize + kLineBreak.size() + kBlockHeading.size() + kLineBreak.size() +
         kOsLabel.size();
}

std::string BuildClipboardReport(const std::string& protokoll, const std::string& osText) {
  std::string report = CopyWithoutNul(protokoll, BlockSize(osText));
  MaskDsIdValues(report);
  AppendBlock(report, osText);
  return report;
}

}  // namespace vorlix
