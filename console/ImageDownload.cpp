/*
 * Types the download command, waits, then feeds the file to the port until its end or a stop
 * request.
 */
#include "console/ImageDownload.h"

#include "console/ConsoleCommands.h"
#include "console/ImageFile.h"
#include "serial/TComPort.h"

namespace vorlix {

namespace {

std::uint64_t SendImage(TComPort& port, std::uint64_t line, TImageFile& file, TDownloadHost& host) {
  while (!file.AtEnd() && !host.StopRequested()) {
    port.TransmitCharOnLine(file.ReadByte(), line);
    host.ProgressStep();
    host.ProcessEvents();
  }
  return file.Done();
}

}  // namespace

std::uint64_t DownloadImage(TComPort& port, const std::string& fileName, TDownloadHost& host) {
  // Taken before the command is typed, so a line that ends during the waits below fails the first
  // image byte.
  const std::uint64_t line = port.LineGeneration();
  SendConsoleCommand(port, kDownloadCommand.text);
  host.ProcessEvents();
  Sleep(kDownloadDelayMs);
  host.ProcessEvents();
  if (host.StopRequested()) return 0;
  // Constructed after the stop check, so a stop during the wait leaves the file unopened.
  TImageFile file(fileName);
  host.ProgressStart(file.Size());
  return SendImage(port, line, file, host);
}

}  // namespace vorlix
