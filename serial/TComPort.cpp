#include "serial/TComPort.h"

#include <chrono>

#include "serial/EComPort.h"

namespace vorlix {

namespace {

// How long a write waiting for room sleeps before it looks again.
constexpr auto kRoomPoll = std::chrono::milliseconds(1);

}  // namespace

TComPort::TComPort(std::unique_ptr<TComBackend> backend, TLineClock& clock)
    : backend_(std::move(backend)), clock_(clock), port_(DefaultComPortName()) {}

TComPort::~TComPort() {
  std::lock_guard<std::mutex> lock(backendMutex_);
  backend_->Close();
}

void TComPort::Open() {
  {
    std::lock_guard<std::mutex> lock(backendMutex_);
    if (backend_->IsOpen()) return;
    backend_->Open(port_, BitsPerSecond());
  }
  NotifyConnectionChanged();
}

// What has arrived goes to OnRxChunk first, so the box's last words before
// a close (its answer to a rate switch, say) are not lost with the flush.
void TComPort::Close() {
  if (!Connected()) return;
  DeliverHeld();
  {
    std::lock_guard<std::mutex> lock(backendMutex_);
    if (!backend_->IsOpen()) return;  // hung up while reading: already released and ended
    backend_->Close();
    EndLine();
  }
  NotifyConnectionChanged();
}

// Reads until the driver holds nothing more, a few chunks at most, so a
// line that keeps flooding cannot hold the close up. A hang-up seen here
// ends the line like one seen by PumpReceived.
void TComPort::DeliverHeld() {
  for (int chunk = 0; chunk < kMaxChunksOnClose && Connected(); ++chunk) {
    bool hungUp = false;
    const std::string received = ReadHeld(hungUp);
    if (!received.empty() && OnRxChunk) OnRxChunk(received);
    if (hungUp) NotifyConnectionChanged();
    if (received.empty() || hungUp) return;
  }
}

// One read of what the driver holds; a hang-up releases the device and
// ends the line before anyone can send on it again.
std::string TComPort::ReadHeld(bool& hungUp) {
  std::lock_guard<std::mutex> lock(backendMutex_);
  hungUp = false;
  if (!backend_->IsOpen()) return {};
  std::string received = backend_->ReadAvailable(hungUp);
  if (hungUp) EndLine();
  return received;
}

bool TComPort::Connected() const {
  std::lock_guard<std::mutex> lock(backendMutex_);
  return backend_->IsOpen();
}

void TComPort::SetPort(const std::string& port) {
  const bool wasOpen = Connected();
  Close();
  port_ = port;
  if (wasOpen) Open();
}

void TComPort::SetBaudRate(TBaudRate rate) {
  baudRate_ = rate;
  std::lock_guard<std::mutex> lock(backendMutex_);
  if (!backend_->IsOpen()) return;
  EndLine();
  backend_->SetBitsPerSecond(BitsPerSecond());
}

int TComPort::BitsPerSecond() const { return BaudRateToBits(baudRate_, customBaudRate_); }

void TComPort::TransmitChar(char c) { WaitForRoom(&c, 1, kErrTransmit); }

void TComPort::WriteStr(const std::string& bytes) {
  WaitForRoom(bytes.data(), bytes.size(), kErrWrite);
}

// Hands the bytes over as the driver makes room, within the write time-out
// for their number.
void TComPort::WaitForRoom(const char* data, size_t size, const char* situation) {
  const std::uint64_t line = LineGeneration();
  const auto deadline = clock_.Now() + WriteTimeout(size);
  size_t done = TransmitOnLine(data, size, line, situation);
  while (done < size) {
    if (clock_.Now() >= deadline) RaiseComPortError(situation, TimeoutErrorCode());
    clock_.SleepFor(kRoomPoll);
    done += TransmitOnLine(data + done, size - done, line, situation);
  }
}

size_t TComPort::TransmitOnLine(const char* data, size_t size, std::uint64_t generation,
                                const char* situation) {
  std::lock_guard<std::mutex> lock(backendMutex_);
  if (generation != lineGeneration_.load()) RaiseComPortError(situation, NotOpenErrorCode());
  return backend_->TryTransmit(data, size, situation);
}

int TComPort::OutputQueued() const {
  std::lock_guard<std::mutex> lock(backendMutex_);
  return backend_->OutputQueued();
}

void TComPort::PumpReceived() {
  bool hungUp = false;
  const std::string chunk = ReadHeld(hungUp);
  if (hungUp) NotifyConnectionChanged();
  if (!chunk.empty() && OnRxChunk) OnRxChunk(chunk);
}

int TComPort::PollHandle() const {
  std::lock_guard<std::mutex> lock(backendMutex_);
  return backend_->PollHandle();
}

void TComPort::SetDataWaitingHandler(std::function<void()> handler) {
  backend_->SetDataWaitingHandler(std::move(handler));
}

void TComPort::EndLine() { ++lineGeneration_; }

void TComPort::NotifyConnectionChanged() {
  if (OnConnectionChanged) OnConnectionChanged();
}

}  // namespace vorlix
