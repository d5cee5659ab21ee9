#include "console/ConsoleCommands.h"

#include <chrono>
#include <thread>

#include "serial/TComPort.h"

namespace vorlix {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SendConsoleCommand(TComPort& port, std::string_view text) {
  for (const char c : text) {
    port.TransmitChar(c);
    Sleep(kCharDelayMs);
  }
  port.TransmitChar(kCarriageReturn);
}

void SendRateSwitch(TComPort& port, std::string_view text, TBaudRate rate) {
  SendConsoleCommand(port, text);
  Sleep(kRateSwitchDelayMs);
  port.Close();
  port.SetBaudRate(rate);
  port.Open();
  port.TransmitChar(kCarriageReturn);
}

void RunConsoleCommand(TComPort& port, const TConsoleCommand& command) {
  if (command.switchTo) {
    SendRateSwitch(port, command.text, *command.switchTo);
  } else {
    SendConsoleCommand(port, command.text);
  }
}

}  // namespace vorlix
