#include "console/TTransferEngine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "console/ConsoleCommands.h"
#include "console/ImageFile.h"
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

class TSystemLineClock final : public TLineClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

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

void TJobError::Raise() const {
  if (comPort) throw EComPort(situation, code, device, reason);
  throw std::runtime_error(text);
}

TLineClock& SystemLineClock() {
  static TSystemLineClock clock;
  return clock;
}

// What the owner's thread and the engine's thread share; it outlives an
// engine whose thread had to be let go.
struct TTransferEngine::TShared {
  mutable std::mutex mutex;
  std::condition_variable ended;
  TTransferStatus status;
  std::string typed;       // typed bytes not yet taken by the job
  bool running = false;    // a job's thread works
  bool abandoned = false;  // the owner has gone: touch nothing of it
  std::atomic<bool> stop{false};
  std::function<void(const TTransferStatus&)> onChanged;

  // Under `mutex`.
  void Notify() {
    if (!abandoned && onChanged) onChanged(status);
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
        wire_(port.BitsPerSecond()) {}

  void Run() {
    try {
      if (kind_ == TJobKind::kImage) {
        if (!RunImage()) return;  // let go while copying: the owner has gone
      } else {
        RunTyped();
      }
      End(TJobEnd::kDone, {});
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
  // False when the owner let the job go while the file was being copied.
  bool RunImage() {
    SendCommand(kDownloadCommand.text);
    Pause(std::chrono::milliseconds(kDownloadDelayMs));
    SetPhase(TJobPhase::kCopying);
    TImageFile file(fileName_, CopyHooks());
    if (!BeginSending(file.Size())) return false;
    char block[kReadBlock];
    for (size_t n = file.Read(block, sizeof block); n > 0; n = file.Read(block, sizeof block)) {
      Send(block, n, kErrTransmit);
    }
    SetPhase(TJobPhase::kDraining);
    Drain();
    return true;
  }

  // The copy tells how far it got and stops when asked to, or when the
  // owner has let the job go.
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
    hooks.stop = [this] { return shared_->stop.load(); };
    return hooks;
  }

  // Typed bytes go out in the order they were queued, until none wait.
  void RunTyped() {
    SetPhase(TJobPhase::kSending);
    for (std::string bytes = TakeTyped(); !bytes.empty(); bytes = TakeTyped()) {
      Send(bytes.data(), bytes.size(), kErrWrite);
    }
  }

  std::string TakeTyped() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::exchange(shared_->typed, {});
  }

  // The command as SendConsoleCommand types it: a character every 10 ms,
  // then a carriage return.
  void SendCommand(std::string_view text) {
    SetPhase(TJobPhase::kCommand);
    for (const char c : text) {
      Send(&c, 1, kErrTransmit);
      Pause(std::chrono::milliseconds(kCharDelayMs));
    }
    Send(&kCarriageReturn, 1, kErrTransmit);
  }

  // Hands the bytes over as the wire makes room (see the pacing in the
  // header); waits at most the write time-out for one byte while the driver
  // takes nothing.
  void Send(const char* data, size_t size, const char* situation) {
    size_t done = 0;
    auto lastTaken = clock_.Now();
    while (done < size) {
      CheckStop();
      const auto now = clock_.Now();
      const int queued = Queued(now);
      if (queued > kRefillAtQueued) {
        clock_.SleepFor(wire_.TimeFor(queued - kRefillAtQueued));
        continue;
      }
      const size_t room = static_cast<size_t>(kOutputQueueSize - queued);
      const size_t taken = OnPort([&] {
        return port_.TransmitOnLine(data + done, std::min(room, size - done), line_, situation);
      });
      if (taken == 0) {
        if (now - lastTaken > PerByteTimeout()) RaiseComPortError(situation, TimeoutErrorCode());
        clock_.SleepFor(std::max<nanoseconds>(wire_.TimeFor(1), kMinRetry));
        continue;
      }
      wire_.Handed(now, taken);
      done += taken;
      lastTaken = now;
      CountSent(taken, queued + static_cast<int>(taken), now);
    }
  }

  // Waits until the driver's queue is empty and the last byte's line time
  // has passed, on the job's line. The queue is read before the line is
  // checked, so a close that emptied it is never taken for a drained line.
  void Drain() {
    const auto deadline = clock_.Now() + std::chrono::milliseconds(kWriteTimeoutConstantMs) +
                          std::chrono::milliseconds(kWriteTimeoutPerByteMs) * kOutputQueueSize;
    for (;;) {
      CheckStop();
      const auto now = clock_.Now();
      const int queued = Queued(now);
      if (OnPort([&] { return port_.LineGeneration(); }) != line_) {
        RaiseComPortError(kErrTransmit, NotOpenErrorCode());
      }
      CountOnWire(queued, now);
      if (queued == 0) return;
      if (now >= deadline) RaiseComPortError(kErrTransmit, TimeoutErrorCode());
      clock_.SleepFor(std::min<nanoseconds>(wire_.TimeFor(queued), kWaitSlice));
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

  static nanoseconds PerByteTimeout() {
    return std::chrono::milliseconds(kWriteTimeoutConstantMs + kWriteTimeoutPerByteMs);
  }

  void Pause(nanoseconds duration) {
    for (auto left = duration; left > nanoseconds::zero(); left -= kWaitSlice) {
      CheckStop();
      clock_.SleepFor(std::min<nanoseconds>(left, kWaitSlice));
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
  bool BeginSending(std::uint64_t size) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->abandoned) return false;
    shared_->status.phase = TJobPhase::kSending;
    shared_->status.streaming = true;
    shared_->status.total = size;
    shared_->status.copied = size;
    shared_->Notify();
    countingImage_ = true;
    streamStart_ = clock_.Now();
    return true;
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

  void End(TJobEnd end, TJobError error) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->status.phase = TJobPhase::kIdle;
    shared_->status.end = end;
    shared_->status.error = std::move(error);
    if (end != TJobEnd::kDone) shared_->typed.clear();
    shared_->running = false;
    shared_->Notify();
    shared_->ended.notify_all();
  }

  std::shared_ptr<TShared> shared_;
  TComPort& port_;
  TLineClock& clock_;
  TJobKind kind_;
  std::string fileName_;
  std::uint64_t line_;
  TWireModel wire_;
  bool countingImage_ = false;  // the image's bytes go out (not the command's)
  TLineClock::TimePoint streamStart_{};
  std::uint64_t imageSent_ = 0;
  TLineClock::TimePoint notifiedAt_{};
};

TTransferEngine::TTransferEngine(TComPort& port, TLineClock& clock)
    : port_(port), clock_(clock), shared_(std::make_shared<TShared>()) {}

TTransferEngine::~TTransferEngine() { Shutdown(kShutdownLimit); }

bool TTransferEngine::Busy() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running;
}

bool TTransferEngine::StreamsImage() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running && shared_->status.kind == TJobKind::kImage;
}

void TTransferEngine::StartImage(const std::string& fileName) {
  Launch(TJobKind::kImage, fileName);
}

void TTransferEngine::SendTyped(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->typed += bytes;
    if (shared_->running) return;  // the running typed job takes them
  }
  Launch(TJobKind::kTyped, {});
}

void TTransferEngine::Launch(TJobKind kind, const std::string& fileName) {
  JoinFinished();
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

void TTransferEngine::JoinFinished() {
  if (thread_.joinable()) thread_.join();
}

void TTransferEngine::RequestStop() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->stop = true;
  shared_->typed.clear();
}

void TTransferEngine::Shutdown(std::chrono::milliseconds limit) {
  RequestStop();
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->onChanged = nullptr;
  if (!shared_->ended.wait_for(lock, limit, [this] { return !shared_->running; })) {
    shared_->abandoned = true;  // stalled in the file system: let it go
    lock.unlock();
    if (thread_.joinable()) thread_.detach();
    return;
  }
  lock.unlock();
  JoinFinished();
}

TTransferStatus TTransferEngine::Status() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->status;
}

TTransferStatus TTransferEngine::TakeStatus() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  TTransferStatus status = shared_->status;
  shared_->status.end = TJobEnd::kNone;
  shared_->status.error = {};
  return status;
}

void TTransferEngine::SetOnChanged(std::function<void(const TTransferStatus&)> onChanged) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->onChanged = std::move(onChanged);
}

}  // namespace vorlix
