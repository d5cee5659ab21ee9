#include "console/ConsoleCommands.h"

#include <chrono>
#include <thread>

#include "serial/TComPort.h"

namespace vorlix {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {

class TSystemSleeper : public TSleeper {
 public:
  void Sleep(int ms) override { vorlix::Sleep(ms); }
};

}  // namespace

TSleeper& SystemSleeper() {
  static TSystemSleeper sleeper;
  return sleeper;
}

void SendConsoleCommand(TComPort& port, std::string_view text, TSleeper& sleeper) {
  for (const char c : text) {
    port.TransmitChar(c);
    sleeper.Sleep(kCharDelayMs);
  }
  port.TransmitChar(kCarriageReturn);
}

void SendRateSwitch(TComPort& port, std::string_view text, TBaudRate rate, TSleeper& sleeper) {
  SendConsoleCommand(port, text, sleeper);
  sleeper.Sleep(kRateSwitchDelayMs);
  port.Close();
  port.SetBaudRate(rate);
  port.Open();
  port.TransmitChar(kCarriageReturn);
}

void RunConsoleCommand(TComPort& port, const TConsoleCommand& command, TSleeper& sleeper) {
  if (command.switchTo) {
    SendRateSwitch(port, command.text, *command.switchTo, sleeper);
  } else {
    SendConsoleCommand(port, command.text, sleeper);
  }
}

}  // namespace vorlix
