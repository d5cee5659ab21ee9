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
//
// The line: every close (also a hang-up, and the close of a port change)
// and every rate change of the open line ends the line as a stream
// (LineGeneration() moves on): what was queued may have been discarded or
// went at another rate. A writer that must reach the box whole sends on the
// line it started on (TransmitOnLine) and fails as on a closed port once
// that line has ended, whatever was opened meanwhile.
//
// Threads: everything runs on the UI thread except TransmitOnLine,
// OutputQueued and LineGeneration, which the one thread that streams (the
// transfer engine) may call at the same time. The port serialises those
// with its own backend calls, and none of them waits for the line while it
// holds the port, so a close from the UI thread never waits for a write.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serial/BaudRates.h"
#include "serial/ComBackend.h"
#include "serial/LineClock.h"

namespace vorlix {

class TComPort {
 public:
  // `clock` times the waiting writes (TransmitChar, WriteStr).
  explicit TComPort(std::unique_ptr<TComBackend> backend = CreatePlatformComBackend(),
                    TLineClock& clock = SystemLineClock());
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

  // Hands one byte to the driver ahead of anything else we send, waiting
  // for room at most the write time-out for one byte
  // ("TransmitCommChar function failed").
  void TransmitChar(char c);
  // Writes the bytes, waiting for room at most the write time-out for
  // their number ("WriteFile function failed").
  void WriteStr(const std::string& bytes);

  // The line as a stream: moves on at every close and rate change.
  std::uint64_t LineGeneration() const { return lineGeneration_.load(); }
  // Hands the driver what it takes of the bytes now, without waiting, on
  // the line of `generation` only; returns how many it took. Once that line
  // has ended, fails as on a closed port, for `situation`.
  size_t TransmitOnLine(const char* data, size_t size, std::uint64_t generation,
                        const char* situation);
  // Bytes still queued in the driver (0 where it does not count them).
  int OutputQueued() const;

  // Reads what has arrived and delivers it to OnRxChunk (nothing when empty).
  void PumpReceived();
  // Descriptor to watch for PumpReceived, or -1 while closed.
  int PollHandle() const;
  // Where the port watches the line on a thread of its own (Windows), it
  // calls `handler` on that thread whenever data waits; the handler must only
  // get the UI thread to call PumpReceived(). Stays set across close and
  // open; once this returns, the previous handler is never called again.
  void SetDataWaitingHandler(std::function<void()> handler);

  // Receives every chunk of received bytes, on the thread that pumps.
  std::function<void(const std::string&)> OnRxChunk;
  // Told after the port opened or closed (also after a hang-up), so the
  // watcher can follow PollHandle().
  std::function<void()> OnConnectionChanged;

 private:
  void NotifyConnectionChanged();
  void EndLine();
  void DeliverHeld();
  std::string ReadHeld(bool& hungUp);
  void WaitForRoom(const char* data, size_t size, const char* situation);

  // Chunks read at most when closing (a chunk is up to 64 KiB).
  static constexpr int kMaxChunksOnClose = 4;

  std::unique_ptr<TComBackend> backend_;
  TLineClock& clock_;
  mutable std::mutex backendMutex_;  // backend calls from the UI and the streaming thread
  std::string port_;
  TBaudRate baudRate_ = TBaudRate::br9600;
  int customBaudRate_ = kDefaultCustomBaudRate;
  std::atomic<std::uint64_t> lineGeneration_{0};
};

}  // namespace vorlix
