// TBoxSession: the box at the end of the line. It sits between the wire
// (bytes as the PC sent them, at the PC's rate) and the console (bytes as
// the box's UART perceives them, at the box's rate):
//  - received bytes are logged, garbled when the two rates differ, and
//    handed to the console;
//  - bytes for the wire are the console's output, then noise when the noise
//    switch is on, garbled when the rates differ at the moment they leave;
//  - with a hang-up count set it takes no byte beyond that count and then
//    reports the hang-up as due;
//  - with a stop-reading count set it takes no byte beyond that count and
//    stays on the line (a box that hangs and no longer reads);
//  - with the query flood on, bytes for the wire after the console's output
//    are terminal queries (device attributes ESC[c and ESC[>c, status
//    ESC[5n, cursor position ESC[6n), over and over; with the download's
//    query flood set to N, the same while the console takes a download and
//    has received fewer than N of its bytes;
//  - with a query burst set, once started (StartBurst), bytes for the wire
//    after the console's output are that many queries the terminal answers
//    (cursor position ESC[6n, device attributes ESC[c, status ESC[5n, in
//    turn), whole, and nothing after them;
//  - with the escape flood on, bytes for the wire after the console's output
//    are sequences that are costly for a terminal view (scroll up and down
//    by 20 rows ESC[20S and ESC[20T, fill the screen ESC#8, erase it ESC[2J),
//    over and over (the caller sends them as fast as the pty takes them).
// Pacing and the pty are the caller's; the session never blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "boxsim/BoxConsole.h"
#include "boxsim/ByteLog.h"
#include "boxsim/Garbler.h"
#include "boxsim/Noise.h"

namespace vorlix::boxsim {

struct TSessionSettings {
  TConsoleSettings console;
  std::optional<std::uint64_t> hangupAfter;
  std::optional<std::uint64_t> stopReadingAfter;
  bool noise = false;
  bool queryFlood = false;
  std::uint64_t downloadQueryFlood = 0;
  std::uint64_t queryBurst = 0;
  bool escapeFlood = false;
};

class TBoxSession {
 public:
  TBoxSession(TSessionSettings settings, TByteLog log);

  TBoxConsole& Console() { return console_; }
  const TBoxConsole& Console() const { return console_; }

  // Bytes that may still be received before the hang-up or the stop
  // (SIZE_MAX: no limit).
  std::size_t ReceiveRoom() const;
  bool HangupDue() const;
  std::uint64_t Received() const { return received_; }

  // Bytes the PC sent at `pcRate`, read from the wire at `now`.
  void Receive(std::string_view wire, int pcRate, SimClock::time_point now);
  // Up to `max` bytes for the wire now that the PC listens at `pcRate`.
  std::string Transmit(std::size_t max, int pcRate);

  // The query burst begins (once).
  void StartBurst() { bursting_ = bursting_ || burstLeft_ > 0; }
  // The burst is under way: queries are still to be handed out.
  bool Bursting() const { return bursting_ && burstLeft_ > 0; }
  // The burst was started and all its queries were handed out.
  bool BurstDone() const { return bursting_ && burstLeft_ == 0; }

 private:
  TSessionSettings settings_;
  TByteLog log_;
  TBoxConsole console_;
  TGarbler inbound_;
  TGarbler outbound_;
  TNoiseSource noise_;
  std::uint64_t received_ = 0;
  std::size_t floodPos_ = 0;  // where the query or escape flood goes on
  std::uint64_t burstLeft_;   // queries of the burst not yet handed out
  std::size_t burstNext_ = 0;
  bool bursting_ = false;
};

}  // namespace vorlix::boxsim
