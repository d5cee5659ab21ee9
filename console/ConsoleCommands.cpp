/*
 * RunConsoleCommand picks the plain or the rate-switching path; both type through TypeCommand,
 * which knows neither port nor clock and gets them as callbacks.
 */
#include "console/ConsoleCommands.h"

#include "serial/TComPort.h"

namespace vorlix {

void TypeCommand(std::string_view text, const std::function<void(char)>& send,
                 const std::function<void(std::chrono::milliseconds)>& pause) {
  // The nine characters of "baud 9600" take 90 ms of pauses; an empty text sends just the carriage
  // return.
  for (const char c : text) {
    send(c);
    pause(std::chrono::milliseconds(kCharDelayMs));
  }
  send(kCarriageReturn);
}

void SendConsoleCommand(TComPort& port, std::string_view text, TLineClock& clock) {
  TypeCommand(
      text, [&port](char c) { port.TransmitChar(c); },
      [&clock](std::chrono::milliseconds pause) { clock.SleepFor(pause); });
}

void SendRateSwitch(TComPort& port, std::string_view text, TBaudRate rate, TLineClock& clock) {
  SendConsoleCommand(port, text, clock);
  // The carriage return has no pause of its own, so this wait alone separates it from the close.
  clock.SleepFor(std::chrono::milliseconds(kRateSwitchDelayMs));
  port.Close();
  port.SetBaudRate(rate);
  port.Open();
  port.TransmitChar(kCarriageReturn);
}

void RunConsoleCommand(TComPort& port, const TConsoleCommand& command, TLineClock& clock) {
  if (command.switchTo) {
    SendRateSwitch(port, command.text, *command.switchTo, clock);
  } else {
    SendConsoleCommand(port, command.text, clock);
  }
}

}  // namespace vorlix
