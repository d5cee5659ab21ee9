// TImageReceiver: the box's side of "dl": it takes every byte that arrives
// as image data, unframed, until the line has been idle for a set time after
// the first byte (or, when no byte comes at all, for a longer start wait).
// When the image's size is known beforehand, a gap before that many bytes
// have arrived ends it only once it lasts the start wait: a late sender
// does not cut the image, a short one still ends. It keeps the bytes and
// their running CRC-32.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "boxsim/LinePacer.h"

namespace vorlix::boxsim {

class TImageReceiver {
 public:
  TImageReceiver(std::chrono::milliseconds idle, std::chrono::milliseconds startWait,
                 std::optional<std::size_t> expectedSize = std::nullopt)
      : idle_(idle), startWait_(startWait), expectedSize_(expectedSize) {}

  // Begins a new image (dropping any unfinished one); the start wait runs from `now`.
  void Start(SimClock::time_point now);
  bool Active() const { return active_; }
  // Appends bytes that arrived at `now`. Only while active.
  void Feed(std::string_view bytes, SimClock::time_point now);
  // When the image counts as complete unless more bytes arrive.
  SimClock::time_point Deadline() const;
  // Ends the image and hands it over. Only while active.
  std::string Finish();

  std::uint32_t Crc() const { return crc_; }
  std::size_t Size() const { return image_.size(); }

 private:
  std::chrono::milliseconds idle_;
  std::chrono::milliseconds startWait_;
  std::optional<std::size_t> expectedSize_;
  bool active_ = false;
  SimClock::time_point startedAt_{};
  SimClock::time_point lastByteAt_{};
  std::string image_;
  std::uint32_t crc_ = 0;
};

}  // namespace vorlix::boxsim
