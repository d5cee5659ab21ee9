// The box console's fixed commands. The box's command interpreter reads one
// command per line, typed character by character; a command is typed the
// way it keeps up with: one character every 10 ms, then a carriage return
// (TypeCommand, the one place that says so: SendConsoleCommand types on the
// calling thread, the transfer engine types "dl 800000" on its own). The
// rate-switch commands make the PC side follow the box to the new rate
// after a pause.
//
// All waits block the calling (UI) thread: data that arrives meanwhile is
// delivered afterwards. They go through a TLineClock, the system's clock in
// the program and a recording or virtual one in tests, so the order of
// characters and waits is checked exactly, without real waits. Port
// failures propagate as EComPort and end the command at the failing step.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "serial/BaudRates.h"
#include "serial/LineClock.h"

namespace vorlix {

class TComPort;

inline constexpr int kCharDelayMs = 10;         // between two characters of a command
inline constexpr int kRateSwitchDelayMs = 200;  // before the PC side changes its rate
inline constexpr char kCarriageReturn = '\r';

struct TConsoleCommand {
  std::string_view text;
  std::optional<TBaudRate> switchTo;  // the rate the PC follows to, if any
};

inline constexpr TConsoleCommand kBaud115Command{"baud 115200", TBaudRate::br115200};
inline constexpr TConsoleCommand kBaud9600Command{"baud 9600", TBaudRate::br9600};
inline constexpr TConsoleCommand kChorusCommand{"chorus 800000", std::nullopt};
inline constexpr TConsoleCommand kDownloadCommand{"dl 800000", std::nullopt};

// Types `text`: each character through `send`, each followed by a pause of
// kCharDelayMs through `pause`, then a carriage return through `send` (no
// line feed, no pause after it). A failure of `send` or `pause` ends it there.
void TypeCommand(std::string_view text, const std::function<void(char)>& send,
                 const std::function<void(std::chrono::milliseconds)>& pause);

// Types `text` on the port: each character sent immediately, the pauses
// slept on `clock`.
void SendConsoleCommand(TComPort& port, std::string_view text,
                        TLineClock& clock = SystemLineClock());

// Sends `text`, waits 200 ms, closes the port, sets `rate`, opens the port
// again and sends one carriage return at the new rate (no wait after it).
void SendRateSwitch(TComPort& port, std::string_view text, TBaudRate rate,
                    TLineClock& clock = SystemLineClock());

// Sends `command`, with its rate switch when it has one.
void RunConsoleCommand(TComPort& port, const TConsoleCommand& command,
                       TLineClock& clock = SystemLineClock());

}  // namespace vorlix
