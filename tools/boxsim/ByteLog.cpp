/*
 * Formats received bytes as text lines and hands each batch to the stream in a single write.
 */
#include "boxsim/ByteLog.h"

#include <cstdio>

namespace vorlix::boxsim {

std::string FormatLogLine(std::int64_t micros, int rate, unsigned char byte, bool garbled) {
  // Even the widest values need only 38 characters and the NUL.
  char line[64];
  std::snprintf(line, sizeof line, "%lld %d %02x%s\n", static_cast<long long>(micros), rate,
                static_cast<unsigned>(byte), garbled ? " g" : "");
  return line;
}

void TByteLog::Record(std::string_view wire, int rate, bool garbled, SimClock::time_point now) {
  if (out_ == nullptr || wire.empty()) return;
  // Taken once per call, so all bytes of a batch carry the same time.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
  std::string lines;
  for (const char c : wire) {
    lines += FormatLogLine(micros, rate, static_cast<unsigned char>(c), garbled);
  }
  out_->write(lines.data(), static_cast<std::streamsize>(lines.size()));
  out_->flush();
}

}  // namespace vorlix::boxsim
