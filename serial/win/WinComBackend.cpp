// The Windows serial backend: a COM device opened for exclusive, overlapped
// use through the Win32 communications API.
//
// How it works: Open() acquires the device ("\\.\COMn", so COM10 and above
// work too), sets the driver queues, the 8N1 line without any flow control
// (DTR and RTS inactive, NUL bytes kept) and the time-outs: reads return at
// once with what has arrived, writes may take 100 ms per byte plus 1000 ms.
// A watcher thread then waits for line events (WaitCommEvent, overlapped;
// where the driver cannot report them, as for a virtual port without modem
// lines, it looks every few milliseconds instead) and, when bytes wait in the
// driver, calls the data-waiting handler once; it waits for the UI thread to
// read before it looks again, so a reader that is busy elsewhere never makes
// it spin. Everything else (reads, immediate characters, rate changes,
// close) runs on the caller's thread and never waits for the line. Every
// failure raises EComPort with its situation text and GetLastError().
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "serial/ComBackend.h"
#include "serial/EComPort.h"

namespace vorlix {

namespace {

// Every line event the driver reports is watched; any of them wakes the
// watcher, which then only looks whether received bytes wait.
constexpr DWORD kWatchedEvents = EV_RXCHAR | EV_TXEMPTY | EV_RXFLAG | EV_RING | EV_BREAK | EV_CTS |
                                 EV_DSR | EV_ERR | EV_RLSD | EV_RX80FULL;
constexpr size_t kMaxChunk = 64 * 1024;  // one delivery at most, so a flood cannot starve the UI
constexpr DWORD kReadBlock = 4096;
constexpr DWORD kPollIntervalMs = 5;  // where the driver cannot report line events
constexpr char kXonChar = 0x11;
constexpr char kXoffChar = 0x13;

std::string DevicePath(const std::string& port) { return "\\\\.\\" + port; }

// Reads return at once with whatever has arrived; writes get 100 ms per byte
// plus 1000 ms.
COMMTIMEOUTS DesignTimeouts() {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
  return timeouts;
}

// 8 data bits, no parity, 1 stop bit, binary; no CTS/DSR handshake, no
// XON/XOFF either way, DTR and RTS held inactive, NUL bytes kept, errors do
// not stop the line.
DCB DesignLine(int bitsPerSecond) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = static_cast<DWORD>(bitsPerSecond);
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = kXonChar;  // unused without XON/XOFF, but the driver wants them distinct
  dcb.XoffChar = kXoffChar;
  return dcb;
}

// A Win32 event owned by its holder; invalid (null) when the system could
// not make it, with the system's reason kept.
class TEvent {
 public:
  explicit TEvent(bool manualReset)
      : handle_(CreateEventA(nullptr, manualReset, FALSE, nullptr)),
        error_(handle_ == nullptr ? GetLastError() : ERROR_SUCCESS) {}
  ~TEvent() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr; }
  DWORD Error() const { return error_; }

 private:
  HANDLE handle_;
  DWORD error_;
};

class TWinComBackend final : public TComBackend {
 public:
  ~TWinComBackend() override { Close(); }

  void Open(const std::string& port, int bitsPerSecond) override {
    for (const TEvent* event : {&stop_, &pumped_, &ioDone_}) {
      if (!event->Valid()) RaiseComPortError(kErrOpen, static_cast<int>(event->Error()));
    }
    handle_ = CreateFileA(DevicePath(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
      RaiseComPortError(kErrOpen, static_cast<int>(GetLastError()));
    if (!SetupComm(handle_, kInputQueueSize, kOutputQueueSize)) FailOpen(kErrSetupComm);
    if (!ApplyLine(bitsPerSecond)) FailOpen(kErrSetState);
    COMMTIMEOUTS timeouts = DesignTimeouts();
    if (!SetCommTimeouts(handle_, &timeouts)) FailOpen(kErrTimeouts);
    if (!SetCommMask(handle_, kWatchedEvents)) FailOpen(kErrOpen);
    StartWatcher();
  }

  void Close() override {
    if (!IsOpen()) return;
    StopWatcher();
    // A device that has gone away refuses; there is nothing left to discard then.
    PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

  void SetBitsPerSecond(int bitsPerSecond) override {
    if (!ApplyLine(bitsPerSecond))
      RaiseComPortError(kErrSetState, static_cast<int>(GetLastError()));
  }

  // One TransmitCommChar per byte: the driver sends each ahead of queued
  // output and takes the next only once the previous has gone.
  size_t TryTransmit(const char* data, size_t size, const char* situation) override {
    if (!IsOpen()) RaiseComPortError(situation, NotOpenErrorCode());
    size_t taken = 0;
    while (taken < size && TransmitCommChar(handle_, data[taken])) ++taken;
    if (taken == size) return taken;
    const DWORD err = GetLastError();
    if (err == ERROR_IO_PENDING) return taken + 1;  // taken: it goes out ahead of queued output
    if (!MayGoThroughLater(err)) RaiseComPortError(situation, static_cast<int>(err));
    return taken;
  }

  int OutputQueued() const override {
    DWORD errors = 0;
    COMSTAT status{};
    if (!IsOpen() || !ClearCommError(handle_, &errors, &status)) return 0;
    return static_cast<int>(status.cbOutQue) + (status.fTxim ? 1 : 0);
  }

  std::string ReadAvailable(bool& hungUp) override {
    std::string chunk;
    hungUp = false;
    while (IsOpen() && chunk.size() < kMaxChunk) {
      DWORD waiting = 0;
      if (!BytesWaiting(waiting)) {
        hungUp = true;
        break;
      }
      if (waiting == 0) break;
      const size_t before = chunk.size();
      if (!ReadInto(chunk, std::min<size_t>({waiting, kReadBlock, kMaxChunk - chunk.size()}))) {
        hungUp = true;
        break;
      }
      if (chunk.size() == before) break;  // counted but not handed out yet: next time
    }
    if (hungUp) Release();
    SetEvent(pumped_.Get());
    return chunk;
  }

  int PollHandle() const override { return -1; }

  void SetDataWaitingHandler(std::function<void()> handler) override {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    handler_ = std::move(handler);
  }

 private:
  // Releases the device acquired by Open() and raises `situation` with the
  // error of the step that failed.
  [[noreturn]] void FailOpen(const char* situation) {
    const DWORD err = GetLastError();
    Release();
    RaiseComPortError(situation, static_cast<int>(err));
  }

  void Release() {
    if (!IsOpen()) return;
    StopWatcher();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

  bool ApplyLine(int bitsPerSecond) {
    DCB dcb = DesignLine(bitsPerSecond);
    return SetCommState(handle_, &dcb) != FALSE;
  }

  // Whether an immediate character refused with `err` may go through a
  // little later: the driver still holds the previous one (Windows), or the
  // line's buffer is full (Wine reports the POSIX "would block" as a sharing
  // violation, which an open port cannot otherwise meet).
  bool MayGoThroughLater(DWORD err) {
    if (err == ERROR_SHARING_VIOLATION) return true;
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(handle_, &errors, &status) && status.fTxim;
  }

  // Received bytes the driver holds; false when the device refuses (gone).
  bool BytesWaiting(DWORD& waiting) const {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return false;
    waiting = status.cbInQue;
    return true;
  }

  bool ReadInto(std::string& chunk, size_t want) {
    char buffer[kReadBlock];
    OVERLAPPED io = FreshIo();
    DWORD got = 0;
    if (!Finish(ReadFile(handle_, buffer, static_cast<DWORD>(want), nullptr, &io), io, got)) {
      return false;
    }
    chunk.append(buffer, got);
    return true;
  }

  OVERLAPPED FreshIo() {
    OVERLAPPED io{};
    io.hEvent = ioDone_.Get();
    ResetEvent(io.hEvent);
    return io;
  }

  // Waits for an overlapped read or write that `started` began; false with
  // the failure in GetLastError().
  bool Finish(BOOL started, OVERLAPPED& io, DWORD& bytes) {
    if (!started && GetLastError() != ERROR_IO_PENDING) return false;
    return GetOverlappedResult(handle_, &io, &bytes, TRUE) != FALSE;
  }

  void StartWatcher() {
    ResetEvent(stop_.Get());
    ResetEvent(pumped_.Get());
    watcher_ = std::thread([this] { WatchLine(); });
  }

  void StopWatcher() {
    if (!watcher_.joinable()) return;
    SetEvent(stop_.Get());
    watcher_.join();
  }

  // The watcher thread. It sleeps on line events where the driver reports
  // them and, where it refuses to (a virtual port without modem lines),
  // looks every kPollIntervalMs instead. Ends when asked to stop, or after
  // telling the UI thread once more when the device stops answering (gone):
  // its read then finds the hang-up.
  void WatchLine() {
    TEvent lineEvent(true);
    bool lineEvents = lineEvent.Valid();
    for (;;) {
      DWORD waiting = 0;
      if (!BytesWaiting(waiting)) break;
      if (waiting > 0) {
        NotifyDataWaiting();
        if (!WaitFor(pumped_.Get(), INFINITE)) return;
        continue;
      }
      const TWake wake = lineEvents ? WaitLineEvent(lineEvent.Get()) : Pause();
      if (wake == TWake::kStop) return;
      if (wake == TWake::kRefused) lineEvents = false;
    }
    NotifyDataWaiting();
  }

  enum class TWake { kLooked, kStop, kRefused };

  TWake WaitLineEvent(HANDLE lineEvent) {
    OVERLAPPED wait{};
    wait.hEvent = lineEvent;
    ResetEvent(lineEvent);
    DWORD events = 0;
    if (!WaitCommEvent(handle_, &events, &wait) && GetLastError() != ERROR_IO_PENDING) {
      return TWake::kRefused;
    }
    const bool stopped = !WaitFor(lineEvent, INFINITE);
    if (stopped) CancelIoEx(handle_, &wait);
    DWORD unused = 0;
    const bool done = GetOverlappedResult(handle_, &wait, &unused, TRUE) != FALSE;
    if (stopped) return TWake::kStop;
    return done ? TWake::kLooked : TWake::kRefused;
  }

  TWake Pause() { return WaitFor(nullptr, kPollIntervalMs) ? TWake::kLooked : TWake::kStop; }

  // Waits up to `timeoutMs` for `event` (none: only the time) or the stop
  // request; false when asked to stop.
  bool WaitFor(HANDLE event, DWORD timeoutMs) {
    if (event == nullptr) return WaitForSingleObject(stop_.Get(), timeoutMs) == WAIT_TIMEOUT;
    const HANDLE objects[] = {event, stop_.Get()};
    const DWORD woke = WaitForMultipleObjects(2, objects, FALSE, timeoutMs);
    return woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT;
  }

  void NotifyDataWaiting() {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    if (handler_) handler_();
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  TEvent stop_{true};     // set: the watcher ends
  TEvent pumped_{false};  // set by each read of the UI thread
  TEvent ioDone_{true};   // completion of the caller's reads and writes
  std::thread watcher_;
  std::mutex handlerMutex_;
  std::function<void()> handler_;
};

}  // namespace

int NotOpenErrorCode() { return ERROR_INVALID_HANDLE; }

int TimeoutErrorCode() { return ERROR_COUNTER_TIMEOUT; }

std::unique_ptr<TComBackend> CreatePlatformComBackend() {
  return std::make_unique<TWinComBackend>();
}

std::string DefaultComPortName() { return "COM1"; }

}  // namespace vorlix
