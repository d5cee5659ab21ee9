#include "serial/TComPort.h"

#include "serial/EComPort.h"

namespace vorlix {

TComPort::TComPort(std::unique_ptr<TComBackend> backend)
    : backend_(std::move(backend)), port_(DefaultComPortName()) {}

TComPort::~TComPort() { backend_->Close(); }

void TComPort::Open() {
  if (backend_->IsOpen()) return;
  backend_->Open(port_, BitsPerSecond());
  NotifyConnectionChanged();
}

// What has arrived goes to OnRxChunk first, so the box's last words before
// a close (its answer to a rate switch, say) are not lost with the flush.
void TComPort::Close() {
  if (!backend_->IsOpen()) return;
  DeliverHeld();
  if (!backend_->IsOpen()) return;  // hung up while reading: already released
  backend_->Close();
  EndLine();
  NotifyConnectionChanged();
}

// Reads until the driver holds nothing more, a few chunks at most, so a
// line that keeps flooding cannot hold the close up.
void TComPort::DeliverHeld() {
  for (int chunk = 0; chunk < kMaxChunksOnClose && backend_->IsOpen(); ++chunk) {
    bool hungUp = false;
    const std::string received = backend_->ReadAvailable(hungUp);
    if (!received.empty() && OnRxChunk) OnRxChunk(received);
    if (hungUp) NotifyConnectionChanged();
    if (received.empty() || hungUp) return;
  }
}

bool TComPort::Connected() const { return backend_->IsOpen(); }

void TComPort::SetPort(const std::string& port) {
  const bool wasOpen = Connected();
  Close();
  port_ = port;
  if (wasOpen) Open();
}

void TComPort::SetBaudRate(TBaudRate rate) {
  baudRate_ = rate;
  if (!Connected()) return;
  EndLine();
  backend_->SetBitsPerSecond(BitsPerSecond());
}

int TComPort::BitsPerSecond() const { return BaudRateToBits(baudRate_, customBaudRate_); }

void TComPort::TransmitChar(char c) { backend_->TransmitChar(c); }

void TComPort::TransmitCharOnLine(char c, std::uint64_t generation) {
  if (generation != lineGeneration_) RaiseComPortError(kErrTransmit, NotOpenErrorCode());
  backend_->TransmitChar(c);
}

void TComPort::WriteStr(const std::string& bytes) { backend_->Write(bytes); }

void TComPort::PumpReceived() {
  if (!Connected()) return;
  bool hungUp = false;
  const std::string chunk = backend_->ReadAvailable(hungUp);
  if (hungUp) {
    EndLine();
    NotifyConnectionChanged();
  }
  if (!chunk.empty() && OnRxChunk) OnRxChunk(chunk);
}

int TComPort::PollHandle() const { return backend_->PollHandle(); }

void TComPort::SetDataWaitingHandler(std::function<void()> handler) {
  backend_->SetDataWaitingHandler(std::move(handler));
}

void TComPort::SetWaitHandler(std::function<bool()> handler) {
  backend_->SetWaitHandler(std::move(handler));
}

void TComPort::EndLine() { ++lineGeneration_; }

void TComPort::NotifyConnectionChanged() {
  if (OnConnectionChanged) OnConnectionChanged();
}

}  // namespace vorlix
