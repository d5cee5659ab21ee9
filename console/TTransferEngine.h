// TTransferEngine: the one writer of the line while something long goes to
// the box: an image after "dl 800000", or what the user typed or pasted. It
// works on a thread of its own, one job at a time, so nothing the window
// does (a clipboard fetch, a dialog, a slow paint, a modal loop) can pause
// a stream, and nothing else writes to the line while a job runs: the
// window refuses what would (Busy()).
//
// Principles of operation:
//  - Pacing. The engine is never ahead of the wire by more than the line's
//    output queue (kOutputQueueSize bytes). Where the driver counts its
//    queue (a UART) that count is used; where it reports nothing
//    (pseudo-terminals, many USB adapters) the engine keeps its own model
//    of the wire: every byte needs 10 bit times (8N1) at the line's rate.
//    It always takes the larger of the two. So the bytes counted as on the
//    wire (Status().onWire) agree with what the box has received within
//    the queue's size, and the rate shown can never exceed the line's.
//  - An image: the command and its 10 ms character gaps, the 500 ms pause,
//    then the file is copied into a private snapshot (TImageFile; progress
//    is shown while copying), then streamed, then drained: the job is done
//    only once the driver's queue is empty and the last bytes' line time
//    has passed. "fertig" means the box has it.
//  - The line is the line the job started on (TComPort::LineGeneration):
//    a close, a hang-up, a port or rate change ends the job with the
//    design's error for a closed port, before or during the drain alike.
//  - Stop: RequestStop() is seen within one short wait (a few ms at most)
//    while streaming; the job then ends as stopped, quietly.
//  - Shutdown(): stops and waits for the thread, at most `limit`. Only a
//    copy stalled in the file system can outlast it; the thread is then
//    let go, touches neither the port nor the owner again, and ends when
//    its read returns (or with the process).
//
// Threads meet at the engine's own state, under its mutex: the owner's
// thread starts jobs and reads Status(); the OnChanged handler is called on
// the engine's thread with the status (at most a few times a second and
// when a job ends), under that mutex: it must not call the engine, only
// get the owner's thread to look (post an event).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vorlix {

class TComPort;

inline constexpr int kDownloadDelayMs = 500;  // after the command, before the image
inline constexpr int kBitsPerFrame = 10;      // start bit, 8 data bits, stop bit
// The engine hands the driver more when no more than this is queued, so a
// late wake-up still finds bytes on the wire.
inline constexpr int kRefillAtQueued = 32;
inline constexpr int kStatusIntervalMs = 200;  // OnChanged at most this often while streaming

// The engine's time: the system's steady clock in the program, a virtual
// clock in tests, so the pacing is checked without real waits.
class TLineClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~TLineClock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepFor(std::chrono::nanoseconds duration) = 0;
};

TLineClock& SystemLineClock();

// How a job failed, as plain values, so it crosses from the engine's thread
// to the owner's as data: Raise() throws it again as the error it was (an
// EComPort with its code, device and reason, or an error with its text).
struct TJobError {
  std::string text;  // the error's final text; empty: no failure
  bool comPort = false;
  std::string situation;
  int code = 0;
  std::string device;
  std::string reason;

  explicit operator bool() const { return !text.empty(); }
  [[noreturn]] void Raise() const;
};

enum class TJobKind { kNone, kImage, kTyped };
enum class TJobPhase { kIdle, kCommand, kCopying, kSending, kDraining };
enum class TJobEnd { kNone, kDone, kFailed, kStopped };

struct TTransferStatus {
  TJobKind kind = TJobKind::kNone;
  TJobPhase phase = TJobPhase::kIdle;
  std::uint64_t total = 0;       // the image's size (0 until copied)
  std::uint64_t copied = 0;      // bytes of the file copied so far
  std::uint64_t sent = 0;        // image bytes handed to the driver
  std::uint64_t onWire = 0;      // of those, the bytes that have left the PC
  bool streaming = false;        // the copy is done: the image's bytes go out (or went)
  double streamSeconds = 0;      // since the image's first byte was handed over
  TJobEnd end = TJobEnd::kNone;  // how the last job ended, until the next starts
  TJobError error;               // its failure, when it failed
};

class TTransferEngine {
 public:
  explicit TTransferEngine(TComPort& port, TLineClock& clock = SystemLineClock());
  ~TTransferEngine();  // Shutdown(kShutdownLimit)
  TTransferEngine(const TTransferEngine&) = delete;
  TTransferEngine& operator=(const TTransferEngine&) = delete;

  static constexpr auto kShutdownLimit = std::chrono::milliseconds(800);

  // True while a job runs or typed bytes wait to be sent.
  bool Busy() const;
  // True while an image job runs.
  bool StreamsImage() const;
  // Starts an image job on the port's current line; must not be Busy().
  void StartImage(const std::string& fileName);
  // Queues typed bytes; they go out in order, after those queued before.
  // Must not be called while an image job runs.
  void SendTyped(const std::string& bytes);
  // Asks the running job to stop and drops typed bytes not yet sent.
  void RequestStop();
  // RequestStop(), then waits for the thread at most `limit`.
  void Shutdown(std::chrono::milliseconds limit);

  TTransferStatus Status() const;
  // Status(), and forgets how the last job ended (end, error): each end is
  // taken once.
  TTransferStatus TakeStatus();
  // Called on the engine's thread when the status is worth a look.
  void SetOnChanged(std::function<void(const TTransferStatus&)> onChanged);

 private:
  struct TShared;
  class TJob;

  void Launch(TJobKind kind, const std::string& fileName);
  void JoinFinished();

  TComPort& port_;
  TLineClock& clock_;
  std::shared_ptr<TShared> shared_;
  std::thread thread_;
};

}  // namespace vorlix
