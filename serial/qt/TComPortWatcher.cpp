#include "TComPortWatcher.h"

#include <QSocketNotifier>

#include "TComPort.h"

namespace vorlix {

TComPortWatcher::TComPortWatcher(TComPort& port, THandlerRunner runner, QObject* parent)
    : QObject(parent), port_(port), runner_(std::move(runner)) {
  port_.OnConnectionChanged = [this] { Rewatch(); };
  Rewatch();
}

TComPortWatcher::~TComPortWatcher() { port_.OnConnectionChanged = nullptr; }

void TComPortWatcher::Rewatch() {
  DropNotifier();
  const int fd = port_.PollHandle();
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this,
          [this] { RunHandler(runner_, [this] { port_.PumpReceived(); }); });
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
