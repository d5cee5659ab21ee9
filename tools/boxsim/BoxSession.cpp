/*
 * Joins the wire to the console of the simulated box and garbles either direction while the two
 * rates differ. The caller asks ReceiveRoom before it reads, passes the bytes to Receive and
 * fetches what to send with Transmit. Receive counts and logs the bytes before the console sees
 * them. Transmit takes console output first, so burst, noise and flood only use the space that
 * leaves.
 */
#include "boxsim/BoxSession.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace vorlix::boxsim {

namespace {

// Fixed seeds make a run repeatable, and separate generators keep traffic one way from changing
// how the other is garbled.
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
      noise_(kNoiseSeed),
      burstLeft_(settings_.queryBurst) {}

namespace {

constexpr std::string_view kQueries = "\x1b[c\x1b[>c\x1b[5n\x1b[6n";
constexpr std::string_view kCostlyEscapes = "\x1b[20S\x1b#8\x1b[20T\x1b[2J";
constexpr std::string_view kBurstQueries[] = {"\x1b[6n", "\x1b[c", "\x1b[5n"};

std::size_t RoomBefore(const std::optional<std::uint64_t>& limit, std::uint64_t received) {
  if (!limit) return std::numeric_limits<std::size_t>::max();
  // With a limit of 100 and 60 received, 40 remain. The comparison keeps the unsigned subtraction
  // from wrapping once the limit is passed.
  return *limit > received ? static_cast<std::size_t>(*limit - received) : 0;
}

}  // namespace

std::size_t TBoxSession::ReceiveRoom() const {
  return std::min(RoomBefore(settings_.hangupAfter, received_),
                  RoomBefore(settings_.stopReadingAfter, received_));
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
  // A query goes out whole or waits: with max 8 and 5 bytes taken, the 4-byte ESC[6n is left for a
  // later call.
  while (Bursting() && bytes.size() + kBurstQueries[burstNext_].size() <= max) {
    bytes += kBurstQueries[burstNext_];
    burstNext_ = (burstNext_ + 1) % std::size(kBurstQueries);
    --burstLeft_;
  }
  // Noise fills all the space left, so the floods below add nothing while it is on.
  if (settings_.noise && bytes.size() < max) bytes += noise_.Next(max - bytes.size());
  const bool queries =
      settings_.queryFlood || (console_.Mode() == TConsoleMode::Download &&
                               console_.DownloadSize() < settings_.downloadQueryFlood);
  const std::string_view flood = queries                 ? kQueries
                                 : settings_.escapeFlood ? kCostlyEscapes
                                                         : std::string_view();
  while (!flood.empty() && bytes.size() < max) {
    const std::size_t take = std::min(max - bytes.size(), flood.size() - floodPos_);
    bytes += flood.substr(floodPos_, take);
    floodPos_ = (floodPos_ + take) % flood.size();
  }
  return pcRate != console_.Rate() ? outbound_.Garble(bytes) : bytes;
}

}  // namespace vorlix::boxsim
