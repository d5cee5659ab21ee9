// The line rates the port offers, in the order the baud picker lists them.
// "Custom" runs the line at the port's custom rate (9600 unless changed).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorlix {

enum class TBaudRate {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};

inline constexpr int kDefaultCustomBaudRate = 9600;

struct TBaudRateEntry {
  TBaudRate rate;
  std::string_view text;
  int bitsPerSecond;  // 0 for Custom
};

inline constexpr std::array<TBaudRateEntry, 16> kBaudRates{{
    {TBaudRate::brCustom, "Custom", 0},
    {TBaudRate::br110, "110", 110},
    {TBaudRate::br300, "300", 300},
    {TBaudRate::br600, "600", 600},
    {TBaudRate::br1200, "1200", 1200},
    {TBaudRate::br2400, "2400", 2400},
    {TBaudRate::br4800, "4800", 4800},
    {TBaudRate::br9600, "9600", 9600},
    {TBaudRate::br14400, "14400", 14400},
    {TBaudRate::br19200, "19200", 19200},
    {TBaudRate::br38400, "38400", 38400},
    {TBaudRate::br56000, "56000", 56000},
    {TBaudRate::br57600, "57600", 57600},
    {TBaudRate::br115200, "115200", 115200},
    {TBaudRate::br128000, "128000", 128000},
    {TBaudRate::br256000, "256000", 256000},
}};

// The picker's text of `rate`.
std::string_view BaudRateToText(TBaudRate rate);
// The rate whose text equals `text` ignoring letter case; none when unknown.
std::optional<TBaudRate> BaudRateFromText(std::string_view text);
// Bits per second of `rate`; Custom gives `customRate`.
int BaudRateToBits(TBaudRate rate, int customRate);

}  // namespace vorlix
