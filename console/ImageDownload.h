// The image download: tells the box console to receive a download and
// streams an image file's bytes to it, one byte at a time, exactly as
// stored. There is no framing, checksum or acknowledgement.
//
// Between two bytes the host processes pending events, so the window stays
// responsive and received console output keeps being shown. The host can
// stop a transfer (the window is closing): the loop then ends quietly and the
// file is released. Port and file failures propagate and end the transfer;
// the bytes before the failure have been sent and the file is released.
//
// The image goes out on the line the command went out on, or not at all:
// once that line has ended (closed, even when opened again right after, or
// moved to another port or rate; see TComPort::LineGeneration), the next
// byte fails as on a closed port ("TransmitCommChar function failed").
// Bytes the close discarded would otherwise leave a hole in the box's copy.
#pragma once

#include <cstdint>
#include <string>

namespace vorlix {

class TComPort;

inline constexpr int kDownloadDelayMs = 500;  // after the command, before the image

// What the download needs from the window.
class TDownloadHost {
 public:
  virtual ~TDownloadHost() = default;
  // Handles everything that is pending (repaint, input, received data).
  virtual void ProcessEvents() = 0;
  // Progress: position 0, step 1, maximum `size`.
  virtual void ProgressStart(std::uint64_t size) = 0;
  // Progress: one step.
  virtual void ProgressStep() = 0;
  // True when the transfer must stop now (the window is closing).
  virtual bool StopRequested() = 0;
};

// Sends "dl 800000", waits, then sends the file `fileName`. Returns the
// number of image bytes sent.
std::uint64_t DownloadImage(TComPort& port, const std::string& fileName, TDownloadHost& host);

}  // namespace vorlix
