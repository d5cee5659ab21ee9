/*
 * Collects a download and its CRC between Start and Finish, while Deadline tells the caller when
 * to end it.
 */
#include "boxsim/ImageReceiver.h"

#include <utility>

#include "boxsim/Crc32.h"

namespace vorlix::boxsim {

void TImageReceiver::Start(SimClock::time_point now) {
  active_ = true;
  startedAt_ = now;
  image_.clear();
  crc_ = 0;
}

void TImageReceiver::Feed(std::string_view bytes, SimClock::time_point now) {
  if (!active_ || bytes.empty()) return;
  image_.append(bytes);
  crc_ = Crc32Update(crc_, bytes);
  lastByteAt_ = now;
}

SimClock::time_point TImageReceiver::Deadline() const {
  if (image_.empty()) return startedAt_ + startWait_;
  const bool incomplete = expectedSize_ && image_.size() < *expectedSize_;
  // With 1000 bytes expected, a gap after 400 may last startWait_; from 1000 on, idle_ applies.
  return lastByteAt_ + (incomplete ? startWait_ : idle_);
}

std::string TImageReceiver::Finish() {
  // crc_ keeps its value until the next Start.
  active_ = false;
  return std::exchange(image_, std::string());
}

}  // namespace vorlix::boxsim
