// TComPort: the serial port as the program sees it. It keeps the design
// state (port name and rate; both may change while closed or open) and
// forwards the operations to the platform backend.
//
// Received data: whoever runs the UI thread's event loop watches
// PollHandle() and calls PumpReceived() when it is ready; the port then reads
// everything that has arrived and hands it to OnRxChunk as one chunk. So data
// is delivered only while the UI thread processes events. When the device
// goes away the port releases it and reports itself closed. Closing
// delivers what has arrived before the line is let go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serial/BaudRates.h"
#include "serial/ComBackend.h"

namespace vorlix {

class TComPort {
 public:
  explicit TComPort(std::unique_ptr<TComBackend> backend = CreatePlatformComBackend());
  ~TComPort();  // closes the port
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // Opens the named device at the current rate; no-op when open.
  void Open();
  // Delivers what the driver holds to OnRxChunk (data that arrived before
  // the close is not lost), then stops watching, discards what is still in
  // flight and releases the device; no-op when closed.
  void Close();
  bool Connected() const;

  const std::string& Port() const { return port_; }
  // Stores the name; an open port is closed and opened again on the new name.
  void SetPort(const std::string& port);

  TBaudRate BaudRate() const { return baudRate_; }
  // Stores the rate; an open port takes it at once.
  void SetBaudRate(TBaudRate rate);
  int CustomBaudRate() const { return customBaudRate_; }
  // The line rate in bits per second that BaudRate() stands for.
  int BitsPerSecond() const;

  // Hands one byte to the driver ahead of anything else we send.
  void TransmitChar(char c);
  // Counts the ends of the line as a stream: every close (also a hang-up,
  // and the close of a port change) and every rate change of the open line.
  // Whatever was sent before a change may have been discarded or went at
  // another rate, so a stream that must arrive whole notes this first.
  std::uint64_t LineGeneration() const { return lineGeneration_; }
  // TransmitChar, on the line of `generation` only: once the line has ended
  // since (LineGeneration() moved on), fails as on a closed port
  // ("TransmitCommChar function failed"), whatever was opened meanwhile.
  void TransmitCharOnLine(char c, std::uint64_t generation);
  // Writes the bytes and waits until the driver has taken them.
  void WriteStr(const std::string& bytes);

  // Reads what has arrived and delivers it to OnRxChunk (nothing when empty).
  void PumpReceived();
  // Descriptor to watch for PumpReceived, or -1 while closed.
  int PollHandle() const;
  // Where the port watches the line on a thread of its own (Windows), it
  // calls `handler` on that thread whenever data waits; the handler must only
  // get the UI thread to call PumpReceived(). Stays set across close and
  // open; once this returns, the previous handler is never called again.
  void SetDataWaitingHandler(std::function<void()> handler);

  // Called about every kWaitSliceMs while a write or an immediate character
  // waits for the line; returning false gives the operation up (EAbort).
  // See TComBackend::SetWaitHandler.
  void SetWaitHandler(std::function<bool()> handler);

  // Receives every chunk of received bytes, on the thread that pumps.
  std::function<void(const std::string&)> OnRxChunk;
  // Told after the port opened or closed (also after a hang-up), so the
  // watcher can follow PollHandle().
  std::function<void()> OnConnectionChanged;

 private:
  void NotifyConnectionChanged();
  void EndLine();
  void DeliverHeld();

  // Chunks read at most when closing (a chunk is up to 64 KiB).
  static constexpr int kMaxChunksOnClose = 4;

  std::unique_ptr<TComBackend> backend_;
  std::string port_;
  TBaudRate baudRate_ = TBaudRate::br9600;
  int customBaudRate_ = kDefaultCustomBaudRate;
  std::uint64_t lineGeneration_ = 0;
};

}  // namespace vorlix
