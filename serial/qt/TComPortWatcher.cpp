#include "TComPortWatcher.h"

#include <QSocketNotifier>

#include "TComPort.h"

namespace vorlix {

TComPortWatcher::TComPortWatcher(TComPort& port, THandlerRunner runner, QObject* parent)
    : QObject(parent), port_(port), runner_(std::move(runner)) {
  port_.OnConnectionChanged = [this] { Rewatch(); };
  // Backends that watch on a thread of their own call this on that thread;
  // the pump then runs on the UI thread when it processes events.
  port_.SetDataWaitingHandler([this] {
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
  });
  Rewatch();
}

TComPortWatcher::~TComPortWatcher() {
  port_.SetDataWaitingHandler(nullptr);
  port_.OnConnectionChanged = nullptr;
}

void TComPortWatcher::Pump() {
  RunHandler(runner_, [this] { port_.PumpReceived(); });
}

void TComPortWatcher::Rewatch() {
  DropNotifier();
  const int fd = port_.PollHandle();
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TComPortWatcher::Pump);
}

// The notifier may be the one whose signal is running (a hang-up found
// while pumping), so it is switched off now and deleted later.
void TComPortWatcher::DropNotifier() {
  if (notifier_ == nullptr) return;
  notifier_->setEnabled(false);
  notifier_->deleteLater();
  notifier_ = nullptr;
}

}  // namespace vorlix
