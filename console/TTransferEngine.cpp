#include "console/TTransferEngine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "console/ConsoleCommands.h"
#include "console/ImageFile.h"
#include "console/StreamPriority.h"
#include "serial/ComBackend.h"
#include "serial/EComPort.h"
#include "serial/TComPort.h"

namespace vorlix {

namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

constexpr auto kWaitSlice = std::chrono::milliseconds(kWaitSliceMs);
constexpr auto kMinRetry = 100us;    // a driver that took nothing is asked again after this
constexpr size_t kReadBlock = 4096;  // image bytes taken from the snapshot at a time

// A job was asked to stop; not an error.
struct TStopped {};

TJobError ErrorOf(const EComPort& error) {
  TJobError failure;
  failure.text = error.what();
  failure.comPort = true;
  failure.situation = error.Situation();
  failure.code = error.Code();
  failure.device = error.Device();
  failure.reason = error.Reason();
  return failure;
}

// The wire as the engine models it: each byte handed over occupies the line
// for one frame time after the bytes before it.
class TWireModel {
 public:
  explicit TWireModel(int bitsPerSecond)
      : frame_(nanoseconds(1'000'000'000LL * kBitsPerFrame / std::max(bitsPerSecond, 1))) {}

  // Bytes handed over that the line has not sent yet at `now`.
  int Queued(TLineClock::TimePoint now) const {
    if (busyUntil_ <= now) return 0;
    return static_cast<int>((busyUntil_ - now + frame_ - nanoseconds(1)) / frame_);
  }
  void Handed(TLineClock::TimePoint now, size_t bytes) {
    busyUntil_ = std::max(busyUntil_, now) + frame_ * static_cast<long>(bytes);
  }
  nanoseconds TimeFor(int bytes) const { return frame_ * bytes; }

 private:
  nanoseconds frame_;
  TLineClock::TimePoint busyUntil_{};
};

}  // namespace

int RefillMark(int bitsPerSecond) {
  const long long lateBits = StreamWakeLateness().count() * std::max(bitsPerSecond, 1);
  const long long frames =
      (lateBits + 1'000'000LL * kBitsPerFrame - 1) / (1'000'000LL * kBitsPerFrame);
  return static_cast<int>(std::clamp<long long>(frames, kRefillAtQueued, kOutputQueueSize / 2));
}

void TJobError::Raise() const {
  if (comPort) throw EComPort(situation, code, device, reason);
  throw std::runtime_error(text);
}

// What the owner's thread and the engine's thread share; it outlives an
// engine whose thread had to be let go.
struct TTransferEngine::TShared {
  mutable std::mutex mutex;
  std::condition_variable ended;
  TTransferStatus status;
  std::deque<TTransferStatus> endings;  // ended jobs the owner has not taken yet
  std::string typed;                    // typed bytes and answers not yet taken by the job
  bool typedHasKeys = false;            // of them, some were typed (not only answers)
  std::size_t inHand = 0;               // bytes the typed job took, not yet handed over
  bool running = false;                 // a job's thread works
  bool shutDown = false;                // Shutdown has run: nothing starts any more
  bool abandoned = false;               // the owner has gone: touch nothing of it
  std::atomic<bool> stop{false};
  std::function<void(const TTransferStatus&)> onChanged;

  // Under `mutex`.
  void Notify() {
    if (!abandoned && onChanged) onChanged(status);
  }

  // Under `mutex`.
  void DropTyped() {
    typed.clear();
    typedHasKeys = false;
  }

  // Under `mutex`: the job has ended, and how stays readable until taken.
  void EndJob(TJobEnd end, TJobError error) {
    status.phase = TJobPhase::kIdle;
    status.end = end;
    status.error = std::move(error);
    if (end != TJobEnd::kDone) DropTyped();
    inHand = 0;
    endings.push_back(status);
    running = false;
    Notify();
    ended.notify_all();
  }
};

// One job on the engine's thread.
class TTransferEngine::TJob {
 public:
  TJob(std::shared_ptr<TShared> shared, TComPort& port, TLineClock& clock, TJobKind kind,
       std::string fileName)
      : shared_(std::move(shared)),
        port_(port),
        clock_(clock),
        kind_(kind),
        fileName_(std::move(fileName)),
        line_(port.LineGeneration()),
        wire_(port.BitsPerSecond()),
        refillAt_(RefillMark(port.BitsPerSecond())) {}

  // The thread asks for the streaming priority only when it waits in real
  // time (the system's clock; a test's virtual clock never sleeps).
  void Run() {
    std::optional<TStreamTimerResolution> timer;
    if (&clock_ == &SystemLineClock()) {
      RaiseStreamPriority();
      timer.emplace();
    }
    try {
      if (kind_ == TJobKind::kImage) {
        RunImage();
      } else {
        RunTyped();
      }
    } catch (const TStopped&) {
      End(TJobEnd::kStopped, {});
    } catch (const EImageCopyStopped&) {
      End(TJobEnd::kStopped, {});
    } catch (const EComPort& error) {
      End(TJobEnd::kFailed, ErrorOf(error));
    } catch (const std::exception& error) {
      TJobError failure;
      failure.text = error.what();
      End(TJobEnd::kFailed, failure);
    }
  }

 private:
  void RunImage() {
    SetPhase(TJobPhase::kCommand);
    TypeCommand(
        kDownloadCommand.text, [this](char c) { Send(&c, 1, kErrTransmit); },
        [this](std::chrono::milliseconds pause) { Pause(pause); });
    Pause(std::chrono::milliseconds(kDownloadDelayMs));
    SetPhase(TJobPhase::kCopying);
    TImageFile file = Copy();
    BeginSending(file.Size());
    char block[kReadBlock];
    for (size_t n = file.Read(block, sizeof block); n > 0; n = file.Read(block, sizeof block)) {
      Send(block, n, kErrTransmit);
    }
    SetPhase(TJobPhase::kDraining);
    Drain();
    End(TJobEnd::kDone, {});
  }

  // The file's private copy. It stops when the job is asked to stop or its
  // line ends (the job then fails as on a closed port, without finishing a
  // copy that would never be sent).
  TImageFile Copy() {
    try {
      return TImageFile(fileName_, CopyHooks());
    } catch (const EImageCopyStopped&) {
      CheckStop();
      CheckLine(kErrTransmit);
      throw;
    }
  }

  // The copy tells how far it got and stops when asked to, when the job's
  // line has ended, or when the owner has let the job go.
  TImageCopyHooks CopyHooks() {
    TImageCopyHooks hooks;
    hooks.progress = [this](std::uint64_t done, std::uint64_t size) {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->status.copied = done;
      shared_->status.total = size;
      const auto now = clock_.Now();
      if (now - notifiedAt_ >= std::chrono::milliseconds(kStatusIntervalMs) || done == size) {
        notifiedAt_ = now;
        shared_->Notify();
      }
    };
    hooks.stop = [this] { return shared_->stop.load() || LineEnded(); };
    return hooks;
  }

  // Typed bytes go out in the order they were queued, until none wait.
  void RunTyped() {
    SetPhase(TJobPhase::kSending);
    bool hasKeys = false;
    for (std::string bytes = TakeTypedOrEnd(hasKeys); !bytes.empty();
         bytes = TakeTypedOrEnd(hasKeys)) {
      if (hasKeys) {
        Send(bytes.data(), bytes.size(), kErrWrite);
      } else {
        SendAnswers(bytes);
      }
    }
  }

  // Answers alone that the line does not take are dropped, quietly.
  void SendAnswers(const std::string& bytes) {
    try {
      Send(bytes.data(), bytes.size(), kErrWrite);
    } catch (const EComPort&) {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->inHand = 0;
    }
  }

  // The typed bytes waiting (`hasKeys`: some were typed, not only answers);
  // when none wait, the job ends as done in the same step under the lock,
  // so bytes queued after it start a job of their own and never wait for
  // the next key.
  std::string TakeTypedOrEnd(bool& hasKeys) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->abandoned) throw TStopped{};
    if (shared_->typed.empty()) shared_->EndJob(TJobEnd::kDone, {});
    hasKeys = std::exchange(shared_->typedHasKeys, false);
    shared_->inHand = shared_->typed.size();
    return std::exchange(shared_->typed, {});
  }

  // Hands the bytes over as the wire makes room (see the pacing in the
  // header); fails after the write time-out for one byte while the driver
  // takes nothing.
  void Send(const char* data, size_t size, const char* situation) {
    size_t done = 0;
    auto lastTaken = clock_.Now();
    while (done < size) {
      CheckStop();
      const auto now = clock_.Now();
      const int queued = Queued(now);
      if (queued > refillAt_) {
        CheckLine(situation);
        Wait(wire_.TimeFor(queued - refillAt_));
        continue;
      }
      const size_t room = static_cast<size_t>(kOutputQueueSize - queued);
      const size_t taken = OnPort([&] {
        const size_t n =
            port_.TransmitOnLine(data + done, std::min(room, size - done), line_, situation);
        shared_->inHand -= std::min(n, shared_->inHand);
        return n;
      });
      if (taken == 0) {
        if (now - lastTaken > WriteTimeout(1)) RaiseComPortError(situation, TimeoutErrorCode());
        Wait(std::max<nanoseconds>(wire_.TimeFor(1), kMinRetry));
        continue;
      }
      wire_.Handed(now, taken);
      done += taken;
      lastTaken = now;
      const int queuedNow = queued + static_cast<int>(taken);
      CountSent(taken, queuedNow, now);
      // Straight on to the refill mark, without a second look at the driver.
      if (done < size && queuedNow > refillAt_) Wait(wire_.TimeFor(queuedNow - refillAt_));
    }
  }

  // Waits until the driver's queue is empty and the last byte's line time
  // has passed, on the job's line. The queue is read before the line is
  // checked, so a close that emptied it is never taken for a drained line.
  void Drain() {
    const auto deadline = clock_.Now() + WriteTimeout(kOutputQueueSize);
    for (;;) {
      CheckStop();
      const auto now = clock_.Now();
      const int queued = Queued(now);
      CheckLine(kErrTransmit);
      CountOnWire(queued, now);
      if (queued == 0) return;
      if (now >= deadline) RaiseComPortError(kErrTransmit, TimeoutErrorCode());
      Wait(wire_.TimeFor(queued));
    }
  }

  int Queued(TLineClock::TimePoint now) const {
    return std::max(wire_.Queued(now), OnPort([&] { return port_.OutputQueued(); }));
  }

  // Runs `call` on the port, unless the owner has let the job go (then the
  // port may be gone): the job ends quietly instead. The port's calls made
  // here never wait for the line.
  template <typename F>
  auto OnPort(F&& call) const -> decltype(call()) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->abandoned) throw TStopped{};
    return call();
  }

  bool LineEnded() const {
    return OnPort([&] { return port_.LineGeneration(); }) != line_;
  }

  // Fails as on a closed port once the job's line has ended, so a close
  // is reported within one wait, not when the engine next hands bytes over.
  void CheckLine(const char* situation) const {
    if (LineEnded()) RaiseComPortError(situation, NotOpenErrorCode());
  }

  // Every wait of the engine: never longer than the wait slice, so a stop
  // is seen within it at every rate.
  void Wait(nanoseconds duration) { clock_.SleepFor(std::min<nanoseconds>(duration, kWaitSlice)); }

  // The command's pauses, watching the stop and the line.
  void Pause(nanoseconds duration) {
    const auto until = clock_.Now() + duration;
    for (auto now = clock_.Now(); now < until; now = clock_.Now()) {
      CheckStop();
      CheckLine(kErrTransmit);
      Wait(until - now);
    }
    CheckStop();
  }

  void CheckStop() const {
    if (shared_->stop.load()) throw TStopped{};
  }

  void SetPhase(TJobPhase phase) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->status.phase = phase;
    shared_->Notify();
  }

  // Sending starts once the file is copied, unless the owner has gone.
  void BeginSending(std::uint64_t size) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->abandoned) throw TStopped{};
    shared_->status.phase = TJobPhase::kSending;
    shared_->status.streaming = true;
    shared_->status.total = size;
    shared_->status.copied = size;
    shared_->Notify();
    countingImage_ = true;
    streamStart_ = clock_.Now();
  }

  // `queued`: what the driver holds now, as known from just before the
  // bytes were handed over (no second look at the driver).
  void CountSent(size_t taken, int queued, TLineClock::TimePoint now) {
    if (!countingImage_) return;
    imageSent_ += taken;
    CountOnWire(queued, now);
  }

  void CountOnWire(int queued, TLineClock::TimePoint now) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->status.sent = imageSent_;
    shared_->status.onWire = imageSent_ - std::min<std::uint64_t>(imageSent_, queued);
    if (countingImage_) {
      shared_->status.streamSeconds = std::chrono::duration<double>(now - streamStart_).count();
    }
    if (now - notifiedAt_ >= std::chrono::milliseconds(kStatusIntervalMs)) {
      notifiedAt_ = now;
      shared_->Notify();
    }
  }

  // An ending after the owner let the job go is nobody's news.
  void End(TJobEnd end, TJobError error) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->running) return;  // a typed job that ended as it took nothing
    shared_->EndJob(end, std::move(error));
  }

  std::shared_ptr<TShared> shared_;
  TComPort& port_;
  TLineClock& clock_;
  TJobKind kind_;
  std::string fileName_;
  std::uint64_t line_;
  TWireModel wire_;
  int refillAt_;                // RefillMark at the line's rate
  bool countingImage_ = false;  // the image's bytes go out (not the command's)
  TLineClock::TimePoint streamStart_{};
  std::uint64_t imageSent_ = 0;
  TLineClock::TimePoint notifiedAt_{};
};

TTransferEngine::TTransferEngine(TComPort& port, TLineClock& clock)
    : port_(port), clock_(clock), shared_(std::make_shared<TShared>()) {}

TTransferEngine::~TTransferEngine() { Shutdown(); }

bool TTransferEngine::Busy() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running;
}

bool TTransferEngine::StreamsImage() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running && shared_->status.kind == TJobKind::kImage;
}

bool TTransferEngine::StartImage(const std::string& fileName) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->running || shared_->shutDown) return false;
  }
  Launch(TJobKind::kImage, fileName);
  return true;
}

// Only the owner's thread starts jobs, so a job found not running here is
// still not running when Launch starts the next.
void TTransferEngine::SendTyped(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->shutDown) return;
    if (shared_->running && shared_->status.kind == TJobKind::kImage) return;
    shared_->typed += bytes;
    shared_->typedHasKeys = true;
    if (shared_->running) return;  // the running typed job takes them
  }
  Launch(TJobKind::kTyped, {});
}

bool TTransferEngine::SendAnswer(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->shutDown) return false;
    if (shared_->running && shared_->status.kind == TJobKind::kImage) return false;
    if (shared_->typed.size() + shared_->inHand + bytes.size() > kAnswerBacklogBytes) return false;
    shared_->typed += bytes;
    if (shared_->running) return true;  // the running typed job takes them
  }
  Launch(TJobKind::kTyped, {});
  return true;
}

// Called while no job runs: the thread joined has ended its job and
// only returns.
void TTransferEngine::Launch(TJobKind kind, const std::string& fileName) {
  JoinEnded();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->status = TTransferStatus{};
    shared_->status.kind = kind;
    shared_->running = true;
    shared_->stop = false;
  }
  auto job = std::make_shared<TJob>(shared_, port_, clock_, kind, fileName);
  thread_ = std::thread([job] { job->Run(); });
}

void TTransferEngine::JoinEnded() {
  if (thread_.joinable()) thread_.join();
}

void TTransferEngine::RequestStop() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->DropTyped();
}

void TTransferEngine::Shutdown() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (shared_->shutDown) return;
  shared_->shutDown = true;
  shared_->stop = true;
  shared_->DropTyped();
  shared_->onChanged = nullptr;
  if (!shared_->ended.wait_for(lock, kShutdownLimit, [this] { return !shared_->running; })) {
    shared_->abandoned = true;  // stalled in the file system: let it go
    lock.unlock();
    if (thread_.joinable()) thread_.detach();
    return;
  }
  lock.unlock();
  JoinEnded();
}

TTransferStatus TTransferEngine::Status() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->status;
}

std::optional<TTransferStatus> TTransferEngine::TakeEnding() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (shared_->endings.empty()) return std::nullopt;
  TTransferStatus ending = std::move(shared_->endings.front());
  shared_->endings.pop_front();
  return ending;
}

void TTransferEngine::SetOnChanged(std::function<void(const TTransferStatus&)> onChanged) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->onChanged = std::move(onChanged);
}

}  // namespace vorlix
