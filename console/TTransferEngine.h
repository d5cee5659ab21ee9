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
//    The queue is topped up when no more than RefillMark bytes are left
//    (kRefillAtQueued, more where the system's sleeps end later than that
//    lasts: Windows), and the engine sleeps straight to that mark after
//    handing bytes over (one wake-up per refill); its thread asks for the
//    scheduling that streaming threads get (StreamPriority.h), so a
//    wake-up comes in time on a busy PC where the system grants it.
//  - An image: the command typed as SendConsoleCommand types it, the
//    500 ms pause, then the file is copied into a private snapshot
//    (TImageFile; progress is shown while copying), then streamed, then
//    drained: the job is done only once the driver's queue is empty and
//    the last bytes' line time has passed. "fertig" means the box has it.
//  - The line is the line the job started on (TComPort::LineGeneration):
//    a close, a hang-up, a port or rate change ends the job with the
//    design's error for a closed port, before or during the drain alike.
//  - Stop: no wait of the engine is longer than the wait slice
//    (kWaitSliceMs), at every rate, so RequestStop() is seen within one
//    slice; the job then ends as stopped, quietly.
//  - Answers: the answers to the box's status queries (TTermModel.h) go out
//    as typed bytes do, behind what was typed before them, but only what
//    the line carries: an answer is queued while no more than
//    kAnswerBacklogBytes wait for the line with it (queued or taken by the
//    job, not yet handed to the driver), and dropped otherwise, as it is
//    while an image job runs. A run of answers with no typed byte among
//    them that the line does not take (a box that stops reading, a closed
//    port) is dropped quietly when the write time-out or the line's end
//    comes: the user did nothing, so no error is told.
//  - Whole state changes: a typed job takes its last queued bytes and ends
//    in one step under the lock, so bytes queued after that start a job of
//    their own; a job's ending (done, stopped, failed) stays readable until
//    the owner takes it (TakeEnding), whatever starts meanwhile; and a job
//    is started only while none runs: nothing ever waits for a running
//    job on the owner's thread, except Shutdown.
//  - Shutdown(): stops and waits for the thread, at most kShutdownLimit,
//    once; later calls return at once and nothing starts any more. Only a
//    copy stalled in the file system can outlast the limit; the thread is
//    then let go, touches neither the port nor the owner again, and ends
//    when its read returns (or with the process).
//
// Threads meet at the engine's own state, under its mutex: the owner's
// thread starts jobs and reads Status() and the endings; the OnChanged
// handler is called on the engine's thread with the status (at most a few
// times a second and when a job ends), under that mutex: it must not call
// the engine, only get the owner's thread to look (post an event).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "serial/LineClock.h"

namespace vorlix {

class TComPort;

inline constexpr int kDownloadDelayMs = 500;  // after the command, before the image
inline constexpr int kBitsPerFrame = 10;      // start bit, 8 data bits, stop bit
// The engine hands the driver more when no more than this is queued, so a
// wake-up that late still finds bytes on the wire (2.8 ms of line at
// 115200 baud, 1.25 ms at 256000; see StreamPriority.h for what keeps the
// engine's wake-ups that prompt on a busy PC).
inline constexpr int kRefillAtQueued = 32;
// The refill mark at `bitsPerSecond`: kRefillAtQueued bytes, or the line
// time of the system's wake-up lateness (StreamWakeLateness) where that is
// more, so a sleep that ends that late still finds bytes on the wire.
int RefillMark(int bitsPerSecond);
inline constexpr int kStatusIntervalMs = 200;  // OnChanged at most this often while streaming
// Answers are queued only while no more than this waits for the line with
// them: about 11 ms of line at 115200 baud; answers are 4 to 10 bytes.
inline constexpr std::size_t kAnswerBacklogBytes = 128;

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
  TJobEnd end = TJobEnd::kNone;  // how the job ended (kNone while it runs)
  TJobError error;               // its failure, when it failed
};

class TTransferEngine {
 public:
  explicit TTransferEngine(TComPort& port, TLineClock& clock = SystemLineClock());
  ~TTransferEngine();  // Shutdown()
  TTransferEngine(const TTransferEngine&) = delete;
  TTransferEngine& operator=(const TTransferEngine&) = delete;

  static constexpr auto kShutdownLimit = std::chrono::milliseconds(500);

  // True while a job runs.
  bool Busy() const;
  // True while an image job runs.
  bool StreamsImage() const;
  // Starts an image job on the port's current line. While a job runs (or
  // after Shutdown) it starts nothing and returns false: the caller
  // refuses, nothing waits.
  bool StartImage(const std::string& fileName);
  // Queues typed bytes; they go out in order, after those queued before.
  // Ignored while an image job runs and after Shutdown (the caller
  // refuses those first).
  void SendTyped(const std::string& bytes);
  // Queues the answer to a query of the box behind what waits (see
  // above); returns false when it is dropped: while an image job runs,
  // after Shutdown, or when the line is kAnswerBacklogBytes behind.
  bool SendAnswer(const std::string& bytes);
  // Asks the running job to stop and drops typed bytes not yet sent.
  void RequestStop();
  // RequestStop(), then waits for the thread at most kShutdownLimit. The
  // first call does that; later ones return at once. Nothing starts after it.
  void Shutdown();

  // The running job's status, or the last job's as it ended.
  TTransferStatus Status() const;
  // The oldest job ending the owner has not taken yet (its last status,
  // end set), and forgets it; nothing when every ending was taken.
  std::optional<TTransferStatus> TakeEnding();
  // Called on the engine's thread when the status is worth a look.
  void SetOnChanged(std::function<void(const TTransferStatus&)> onChanged);

 private:
  struct TShared;
  class TJob;

  void Launch(TJobKind kind, const std::string& fileName);
  void JoinEnded();

  TComPort& port_;
  TLineClock& clock_;
  std::shared_ptr<TShared> shared_;
  std::thread thread_;
};

}  // namespace vorlix
