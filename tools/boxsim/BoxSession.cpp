#include "boxsim/BoxSession.h"

#include <limits>
#include <utility>

namespace vorlix::boxsim {

namespace {

constexpr std::uint32_t kInboundSeed = 0x1234567u;
constexpr std::uint32_t kOutboundSeed = 0x89ABCDEFu;
constexpr std::uint32_t kNoiseSeed = 0x5EEDu;

}  // namespace

TBoxSession::TBoxSession(TSessionSettings settings, TByteLog log)
    : settings_(std::move(settings)),
      log_(log),
      console_(settings_.console),
      inbound_(kInboundSeed),
      outbound_(kOutboundSeed),
      noise_(kNoiseSeed) {}

std::size_t TBoxSession::ReceiveRoom() const {
  if (!settings_.hangupAfter) return std::numeric_limits<std::size_t>::max();
  return *settings_.hangupAfter > received_
             ? static_cast<std::size_t>(*settings_.hangupAfter - received_)
             : 0;
}

bool TBoxSession::HangupDue() const {
  return settings_.hangupAfter && received_ >= *settings_.hangupAfter;
}

void TBoxSession::Receive(std::string_view wire, int pcRate, SimClock::time_point now) {
  const bool garbled = pcRate != console_.Rate();
  received_ += wire.size();
  log_.Record(wire, console_.Rate(), garbled, now);
  console_.Receive(garbled ? inbound_.Garble(wire) : std::string(wire), now);
}

std::string TBoxSession::Transmit(std::size_t max, int pcRate) {
  std::string bytes = console_.TakeOutput(max);
  if (settings_.noise && bytes.size() < max) bytes += noise_.Next(max - bytes.size());
  return pcRate != console_.Rate() ? outbound_.Garble(bytes) : bytes;
}

}  // namespace vorlix::boxsim
