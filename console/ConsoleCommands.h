// The box console's fixed commands. The box's command interpreter reads one
// command per line, typed character by character; SendConsoleCommand types
// a command the way it keeps up with: one character every 10 ms, then a
// carriage return. The rate-switch commands make the PC side follow the box
// to the new rate after a pause.
//
// All waits block the calling (UI) thread: data that arrives meanwhile is
// delivered afterwards. They go through a TSleeper, the system's sleep in
// the program and a recording fake in tests, so the order of characters and
// waits is checked exactly, without a clock. Port failures propagate as
// EComPort and end the command at the failing step.
#pragma once

#include <optional>
#include <string_view>

#include "serial/BaudRates.h"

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

// Blocks the calling thread for `ms` milliseconds.
void Sleep(int ms);

// The waits of a command. Sleep(ms) returns after at least `ms` milliseconds.
class TSleeper {
 public:
  virtual ~TSleeper() = default;
  virtual void Sleep(int ms) = 0;
};

// The system's sleep (the free Sleep above); shared, stateless.
TSleeper& SystemSleeper();

// Sends each character of `text` immediately, each followed by a 10 ms
// wait, then a carriage return (no line feed, no wait after it).
void SendConsoleCommand(TComPort& port, std::string_view text, TSleeper& sleeper = SystemSleeper());

// Sends `text`, waits 200 ms, closes the port, sets `rate`, opens the port
// again and sends one carriage return at the new rate (no wait after it).
void SendRateSwitch(TComPort& port, std::string_view text, TBaudRate rate,
                    TSleeper& sleeper = SystemSleeper());

// Sends `command`, with its rate switch when it has one.
void RunConsoleCommand(TComPort& port, const TConsoleCommand& command,
                       TSleeper& sleeper = SystemSleeper());

}  // namespace vorlix
